// Tests of the SVG plot of a run: one strip per column in order, step lines through the values
// (only where they change, broken at NaN), bars where a state is active, the step axis, the
// same bytes for the same run, a run of no steps, and refusals of tables that are not runs.
#include <regex>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "input_reader.h"
#include "svg_plot.h"
#include "usage_error.h"

namespace tarvik::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The plot of a run written as the driver's CSV.
std::string plot(const std::string& csv) {
  std::istringstream in(csv);
  InputReader reader(in, "run.csv");
  PlotSummary summary;
  summary.begin(reader.columns());
  while (reader.next()) {
    const auto row = reader.row();
    summary.row(static_cast<std::int64_t>(row[0]), row.subspan(1));
  }
  std::ostringstream out;
  writeSvgPlot(summary, "a run", out);
  return out.str();
}

std::vector<std::string> matches(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
    found.push_back((*it)[1].str());
  }
  return found;
}

// Four steps over the plot's 630 units (300 to 930): each step is 157.5 wide.
const char* const kRun =
    "step,switchOn,volumeCourant,Chart/Tarvik.rearmementBras.BrasFerme\n"
    "1,1,0,1\n"
    "2,1,10,1\n"
    "3,0,20,0\n"
    "4,0,20,1\n";

TEST(SvgPlot, OneStripPerColumnInOrder) {
  const std::string svg = plot(kRun);
  EXPECT_THAT(matches(svg, "<g class=\"(?:output|state)\" data-column=\"([^\"]+)\""),
              ElementsAre("switchOn", "volumeCourant", "Chart/Tarvik.rearmementBras.BrasFerme"));
  EXPECT_THAT(matches(svg, "<g class=\"(output|state)\""), ElementsAre("output", "output", "state"));
  EXPECT_THAT(svg, HasSubstr(">Tarvik.rearmementBras.BrasFerme</text>")) << "shown without Chart/";
  EXPECT_THAT(svg, HasSubstr("<title>a run</title>"));
}

TEST(SvgPlot, OutputsAreStepLinesScaledToTheirRange) {
  const std::string svg = plot(kRun);
  const auto lines = matches(svg, "<polyline fill=\"none\" stroke=\"#1f5fa8\" points=\"([^\"]+)\"");
  ASSERT_EQ(lines.size(), 2u);
  // switchOn: 1 over steps 1-2 (top of its strip, y 30), 0 over steps 3-4 (bottom, y 70).
  EXPECT_EQ(lines[0], "300.00,30.00 615.00,30.00 615.00,70.00 930.00,70.00");
  // volumeCourant in the second strip (76 to 116): 0, 10, 20, 20.
  EXPECT_EQ(lines[1], "300.00,116.00 457.50,116.00 457.50,96.00 615.00,96.00 615.00,76.00 930.00,76.00");
  EXPECT_THAT(matches(svg, "<text class=\"high\"[^>]*>([^<]+)<"), ElementsAre("1", "20"));
  EXPECT_THAT(matches(svg, "<text class=\"low\"[^>]*>([^<]+)<"), ElementsAre("0", "0"));
}

TEST(SvgPlot, StatesAreBarsWhereActive) {
  const std::string svg = plot(kRun);
  EXPECT_THAT(matches(svg, "<rect class=\"active\" x=\"([0-9.]+)\""), ElementsAre("300.00", "772.50"));
  EXPECT_THAT(matches(svg, "<rect class=\"active\" x=\"[0-9.]+\" y=\"[0-9.]+\" width=\"([0-9.]+)\""),
              ElementsAre("315.00", "157.50"));
}

TEST(SvgPlot, NotANumberBreaksTheLineAndAFlatLineSitsMidStrip) {
  const std::string svg = plot("step,tempsFuite,debitStable\n1,0,1\n2,nan,1\n3,2,1\n");
  const auto lines = matches(svg, "points=\"([^\"]+)\"");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "300.00,70.00 510.00,70.00");
  EXPECT_EQ(lines[1], "720.00,30.00 930.00,30.00");
  EXPECT_EQ(lines[2], "300.00,96.00 930.00,96.00");
}

TEST(SvgPlot, AxisShowsFirstAndLastStepsAndIsDeterministic) {
  const std::string svg = plot(kRun);
  EXPECT_THAT(matches(svg, "text-anchor=\"middle\">([0-9]+)<"), ElementsAre("1", "2", "3", "4"));
  EXPECT_EQ(svg, plot(kRun));
  EXPECT_THAT(svg, ::testing::EndsWith("</svg>\n"));
}

TEST(SvgPlot, RefusesATableThatIsNotARun) {
  EXPECT_THROW(plot("debit,temps\n1,2\n"), UsageError);
  EXPECT_THROW(plot("switchOn,step\n1,1\n"), UsageError);
}

TEST(SvgPlot, ARunOfNoStepsHasEmptyStripsAndSaysSo) {
  const std::string svg = plot("step,switchOn,Chart/Tarvik.rearmementBras.BrasFerme\n");
  EXPECT_THAT(matches(svg, "<g class=\"(?:output|state)\" data-column=\"([^\"]+)\""),
              ElementsAre("switchOn", "Chart/Tarvik.rearmementBras.BrasFerme"));
  EXPECT_THAT(matches(svg, "(<polyline|<rect class=\"active\"|<text class=\"(?:high|low)\")"), ::testing::IsEmpty());
  EXPECT_THAT(matches(svg, "text-anchor=\"middle\">([^<]+)<"), ElementsAre("no steps run"));
  EXPECT_THAT(svg, ::testing::EndsWith("</svg>\n"));
}

}  // namespace
}  // namespace tarvik::sim
