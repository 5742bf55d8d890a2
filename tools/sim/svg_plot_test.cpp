// Tests of the SVG plot of a run: one strip per column in order, named as the CSV names it, step
// lines through the values (only where they change, broken at NaN) with round values on their y
// axis, inputs in strips of their own, bars where a state is active, the x axis in steps or in
// seconds, a window of the run, the same bytes for the same run, a run of no steps, and refusals
// of tables that are not runs. Long runs: a single step's excursion stays visible, the picture
// stops growing, and a window onto a long run is drawn exactly.
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>

#include <fmt/format.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "input_reader.h"
#include "plot_signals.h"
#include "svg_plot.h"
#include "text_patterns.h"
#include "usage_error.h"

namespace tarvik::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// What the plot is asked to draw of a run.
struct PlotRequest {
  PlotWindow window = {};
  std::vector<std::string> signals = {};
  std::optional<StepTime> stepTime = std::nullopt;
};

// The plot of a run written as the driver's CSV, its columns' kinds told by their names: a state
// column's has "Chart/", an input's is one of the leak chart's inputs.
std::string plot(const std::string& csv, const PlotRequest& request = {}) {
  std::istringstream in(csv);
  InputReader reader(in, "run.csv");
  const std::vector<std::string> columns(reader.columns().begin() + (reader.columns().empty() ? 0 : 1),
                                         reader.columns().end());
  std::vector<ColumnKind> kinds;
  for (const auto& column : columns) {
    const bool input = column == "debit" || column == "rearmement";
    kinds.push_back(column.find("Chart/") != std::string::npos ? ColumnKind::State
                    : input                                    ? ColumnKind::Input
                                                               : ColumnKind::Output);
  }
  PlotSummary summary(plotSignals(columns, kinds, request.signals), request.window);
  summary.begin(reader.columns());
  while (reader.next()) {
    const auto row = reader.row();
    summary.row(static_cast<std::int64_t>(row[0]), row.subspan(1));
  }
  std::ostringstream out;
  writeSvgPlot(summary, "a run", out, request.stepTime);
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

// Each strip is titled with its column's name in the CSV header, states with their Chart/ too, so
// that what the picture shows is found in the CSV under the same name.
TEST(SvgPlot, OneStripPerColumnInOrderNamedAsTheCsvNamesIt) {
  const std::string svg = plot(kRun);
  EXPECT_THAT(matches(svg, "<g class=\"(?:output|state)\" data-column=\"([^\"]+)\""),
              ElementsAre("switchOn", "volumeCourant", "Chart/Tarvik.rearmementBras.BrasFerme"));
  EXPECT_THAT(matches(svg, "<g class=\"(output|state)\""), ElementsAre("output", "output", "state"));
  EXPECT_THAT(matches(svg, "<text class=\"name\"[^>]*>([^<]+)<"),
              ElementsAre("switchOn", "volumeCourant", "Chart/Tarvik.rearmementBras.BrasFerme"));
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
}

// Each line strip labels round values of its range on its right, zero among them, each at its
// height: switchOn 0 to 1 over y 70 to 30, volumeCourant 0 to 20 over y 116 to 76 (a label's
// baseline 4 below its value's line, but within its strip: 8 below the top at least, at most at
// the bottom).
TEST(SvgPlot, LineStripsLabelZeroAndRoundValuesOfTheirRange) {
  const std::string svg = plot(kRun);
  EXPECT_THAT(matches(svg, "<text class=\"tick\" x=\"934.00\" (y=\"[0-9.]+\">[^<]+)<"),
              ElementsAre("y=\"70.00\">0", "y=\"54.00\">0.5", "y=\"38.00\">1", "y=\"116.00\">0", "y=\"100.00\">10",
                          "y=\"84.00\">20"));
  // A line across at each, zero's darker.
  EXPECT_THAT(matches(svg, "<line class=\"grid\" x1=\"300.00\" y1=\"([0-9.]+)\" x2=\"930.00\""),
              ElementsAre("70.00", "50.00", "30.00", "116.00", "96.00", "76.00"));
  EXPECT_THAT(matches(svg, "<line class=\"grid\"[^>]*stroke=\"(#999999)\""), ElementsAre("#999999", "#999999"));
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

TEST(SvgPlot, AxisLabelsWholeStepsAndIsDeterministic) {
  const std::string svg = plot(kRun);
  EXPECT_THAT(matches(svg, "text-anchor=\"middle\">([0-9]+)<"), ElementsAre("1", "2", "3", "4"));
  EXPECT_THAT(matches(svg, "text-anchor=\"end\">([^<]+)<"), ElementsAre("step"));
  EXPECT_EQ(svg, plot(kRun));
  EXPECT_THAT(svg, ::testing::EndsWith("</svg>\n"));
}

// Ten steps of 0.1 s: step N from (N - 1) x 0.1 s, each 63 units wide.
const char* const kTenSteps =
    "step,debit,switchOn\n"
    "1,0,0\n2,0,0\n3,100,0\n4,100,1\n5,100,1\n6,100,1\n7,0,1\n8,0,0\n9,0,0\n10,0,0\n";

TEST(SvgPlot, WithAStepTimeTheAxisIsInSecondsAtEachStepsStart) {
  const std::string svg = plot(kTenSteps, {.stepTime = StepTime("0.1")});
  const auto ticks = test_support::allMatches(svg,
                                              "<text class=\"tick\" x=\"([0-9.]+)\" y=\"[0-9.]+\" "
                                              "text-anchor=\"middle\">([^<]+)<");
  ASSERT_EQ(ticks.size(), 10u);
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_EQ(ticks[i][1], fmt::format("{:.2f}", 300.0 + 63.0 * static_cast<double>(i)));
    EXPECT_EQ(ticks[i][2], i == 0 ? "0" : fmt::format("0.{}", i));
  }
  EXPECT_THAT(matches(svg, "text-anchor=\"end\">([^<]+)<"), ElementsAre("time (s)"));
}

// Inputs are drawn as lines in strips of their own, in another colour than the outputs'.
TEST(SvgPlot, InputsHaveStripsOfTheirOwn) {
  const std::string svg = plot(kTenSteps);
  EXPECT_THAT(matches(svg, "<g class=\"(input|output)\" data-column=\"([^\"]+)\""), ElementsAre("input", "output"));
  const auto lines =
      test_support::allMatches(svg, "<polyline fill=\"none\" stroke=\"(#[0-9a-f]+)\" points=\"([^\"]+)\"");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0][1], lines[1][1]);
  // debit: 0 over steps 1-2, 100 over 3-6, 0 over 7-10.
  EXPECT_EQ(lines[0][2], "300.00,70.00 426.00,70.00 426.00,30.00 678.00,30.00 678.00,70.00 930.00,70.00");
  EXPECT_THAT(matches(svg, "<text class=\"tick\" x=\"934.00\" y=\"[0-9.]+\">([^<]+)<"),
              ElementsAre("0", "50", "100", "0", "0.5", "1"));
}

// Steps 4 to 7 only, the chosen signals in the order chosen: the axis spans the window, and only
// the window's steps are drawn and scaled.
TEST(SvgPlot, AWindowAndChosenSignalsDrawOnlyThose) {
  const std::string svg = plot(kTenSteps, {.window = {.first = 4, .last = 7}, .signals = {"switchOn", "debit"}});
  EXPECT_THAT(matches(svg, "<g class=\"[a-z]+\" data-column=\"([^\"]+)\""), ElementsAre("switchOn", "debit"));
  EXPECT_THAT(matches(svg, "text-anchor=\"middle\">([0-9]+)<"), ElementsAre("4", "5", "6", "7"));
  const auto lines = matches(svg, "points=\"([^\"]+)\"");
  ASSERT_EQ(lines.size(), 2u);
  // switchOn is 1 throughout the window: a flat line mid-strip, labelled with its value alone.
  EXPECT_EQ(lines[0], "300.00,50.00 930.00,50.00");
  // debit 100 over steps 4-6 (157.5 units each), 0 at step 7.
  EXPECT_EQ(lines[1], "300.00,76.00 772.50,76.00 772.50,116.00 930.00,116.00");
  EXPECT_THAT(matches(svg, "<text class=\"tick\" x=\"934.00\" y=\"[0-9.]+\">([^<]+)<"),
              ElementsAre("1", "0", "50", "100"));
}

// A window past the run's end keeps its width: the run's last steps are drawn where they fall.
TEST(SvgPlot, AWindowPastTheRunsEndSpansTheWholeWindow) {
  const std::string svg = plot(kTenSteps, {.window = {.first = 9, .last = 14}, .signals = {"debit"}});
  EXPECT_THAT(matches(svg, "points=\"([^\"]+)\""), ElementsAre("300.00,50.00 510.00,50.00"));
  EXPECT_THAT(matches(svg, "text-anchor=\"middle\">([0-9]+)<"), ElementsAre("9", "10", "11", "12", "13", "14"));
}

TEST(SvgPlot, RefusesATableThatIsNotARun) {
  EXPECT_THROW(plot("debit,temps\n1,2\n"), UsageError);
  EXPECT_THROW(plot("switchOn,step\n1,1\n"), UsageError);
}

TEST(SvgPlot, ARunOfNoStepsHasEmptyStripsAndSaysSo) {
  const std::string svg = plot("step,switchOn,Chart/Tarvik.rearmementBras.BrasFerme\n");
  EXPECT_THAT(matches(svg, "<g class=\"(?:output|state)\" data-column=\"([^\"]+)\""),
              ElementsAre("switchOn", "Chart/Tarvik.rearmementBras.BrasFerme"));
  EXPECT_THAT(matches(svg, "(<polyline|<rect class=\"active\"|<text class=\"tick\")"), ::testing::IsEmpty());
  EXPECT_THAT(matches(svg, "text-anchor=\"middle\">([^<]+)<"), ElementsAre("no steps run"));
  EXPECT_THAT(svg, ::testing::EndsWith("</svg>\n"));
}

// A run of `steps` steps with one output and one state column, each given by its function of
// the step, drawn over `window`.
std::string longPlot(std::int64_t steps, const std::function<double(std::int64_t)>& output,
                     const std::function<double(std::int64_t)>& state, PlotWindow window = {}) {
  PlotSummary summary(
      {{"tempsFuite", ColumnKind::Output, 0}, {"Chart/Tarvik.detectionFuite.FuiteDetectee", ColumnKind::State, 1}},
      window);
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
  EXPECT_THAT(matches(svg, "<text class=\"tick\" x=\"934.00\"[^>]*>([^<]+)<"), ElementsAre("2", "4", "6"));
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

// Only the window's steps are summarised: eleven steps around a one-step excursion in a million
// are kept exactly, and drawn a step to every 630 / 11 units.
TEST(SvgPlot, AWindowOntoAMillionStepsIsDrawnExactly) {
  constexpr std::int64_t kSpike = 654'321;
  const std::string svg = longPlot(
      1'000'000, [](std::int64_t step) { return step == kSpike ? 7.0 : 1.0; },
      [](std::int64_t step) { return step == kSpike ? 1.0 : 0.0; }, {.first = kSpike - 5, .last = kSpike + 5});
  EXPECT_THAT(matches(svg, "points=\"([^\"]+)\""),
              ElementsAre("300.00,70.00 586.36,70.00 586.36,30.00 643.64,30.00 643.64,70.00 930.00,70.00"));
  EXPECT_THAT(matches(svg, "<rect class=\"active\" (x=\"[0-9.]+\" y=\"[0-9.]+\" width=\"[0-9.]+)\""),
              ElementsAre("x=\"586.36\" y=\"78.00\" width=\"57.27"));
  // Eleven steps take more than the axis's ten labels: every other one.
  EXPECT_THAT(matches(svg, "text-anchor=\"middle\">([0-9]+)<"),
              ElementsAre("654316", "654318", "654320", "654322", "654324", "654326"));
}

}  // namespace
}  // namespace tarvik::sim
