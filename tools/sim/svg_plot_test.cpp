// Tests of the SVG plot of a run: one strip per column in order, step lines through the values
// (only where they change, broken at NaN), bars where a state is active, the step axis, the
// same bytes for the same run, a run of no steps, and refusals of tables that are not runs.
// Long runs: a single step's excursion stays visible, and the picture stops growing.
#include <cstdint>
#include <functional>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "input_reader.h"
#include "svg_plot.h"
#include "text_patterns.h"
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
  for (const auto& match : test_support::allMatches(text, pattern)) {
    found.push_back(match[1]);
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

// A run of `steps` steps with one output and one state column, each given by its function of
// the step.
std::string longPlot(std::int64_t steps, const std::function<double(std::int64_t)>& output,
                     const std::function<double(std::int64_t)>& state) {
  PlotSummary summary;
  const std::string columns[] = {"step", "tempsFuite", "Chart/Tarvik.detectionFuite.FuiteDetectee"};
  summary.begin(columns);
  for (std::int64_t step = 1; step <= steps; ++step) {
    const double values[] = {output(step), state(step)};
    summary.row(step, values);
  }
  std::ostringstream out;
  writeSvgPlot(summary, "a long run", out);
  return out.str();
}

TEST(SvgPlot, AOneStepExcursionInAMillionStepsIsDrawn) {
  constexpr std::int64_t kSpike = 654'321;
  const std::string svg = longPlot(
      1'000'000, [](std::int64_t step) { return step == kSpike  ? 7.0
                                                : step % 3 == 0 ? 1.0
                                                                : 2.0; },
      [](std::int64_t step) { return step == kSpike ? 1.0 : 0.0; });
  EXPECT_THAT(matches(svg, "<text class=\"high\"[^>]*>([^<]+)<"), ElementsAre("7"));
  // The output strip spans y 30 (7) to 70 (1); the spike's bin reaches the top, at its x. (Found
  // without std::regex, whose matching recurses along a line this long.)
  const double x = 300 + (kSpike - 1) / 1e6 * 630;
  const std::size_t from = svg.find("points=\"");
  ASSERT_NE(from, std::string::npos);
  ASSERT_EQ(svg.find("points=\"", from + 1), std::string::npos) << "one line, unbroken";
  std::istringstream points(svg.substr(from + 8, svg.find('"', from + 8) - from - 8));
  std::vector<double> tops;
  for (std::string point; points >> point;) {
    if (point.ends_with(",30.00")) tops.push_back(std::stod(point));
  }
  ASSERT_FALSE(tops.empty()) << "no point at the spike's height";
  EXPECT_NEAR(tops.front(), x, 1.0);
  // One bar where the state's one active step is, wide enough to see.
  const auto bars = matches(svg, "<rect class=\"active\" x=\"([0-9.]+)\"");
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_NEAR(std::stod(bars[0]), x, 1.0);
  const auto widths = matches(svg, "<rect class=\"active\" x=\"[0-9.]+\" y=\"[0-9.]+\" width=\"([0-9.]+)\"");
  EXPECT_GE(std::stod(widths.at(0)), 1.0);
}

// Values that change at every step: the worst case for a picture's size.
TEST(SvgPlot, APictureStopsGrowingWithTheRunsLength) {
  const auto noisy = [](std::int64_t steps) {
    return longPlot(
        steps, [](std::int64_t step) { return static_cast<double>((step * 7919) % 13); },
        [](std::int64_t step) { return step % 2 == 0 ? 1.0 : 0.0; });
  };
  const std::size_t thousand = noisy(1'000).size();
  const std::size_t million = noisy(1'000'000).size();
  const std::size_t fourMillion = noisy(4'000'000).size();
  EXPECT_LE(fourMillion, million + million / 10)
      << million << " bytes for a million steps, " << fourMillion << " for four";
  EXPECT_LE(million, 2 * thousand) << thousand << " bytes for a thousand steps, " << million << " for a million";
}

}  // namespace
}  // namespace tarvik::sim
