// Tests of what makes a run readable, below the picture: step times written and windows converted
// exactly, the plot's window and signals read from their options and refused with the option
// named, and the round values its axes label.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plot_signals.h"
#include "plot_window.h"
#include "round_ticks.h"
#include "run_bounds.h"
#include "step_time.h"
#include "usage_error.h"

namespace tarvik::sim {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// appendSecondsAt appends to a buffer, so each call starts from an empty string to get one step's
// time alone.
std::string timeAt(const StepTime& stepTime, std::int64_t step) {
  std::string text;
  stepTime.appendSecondsAt(text, step);
  return text;
}

// Step N is at (N - 1) x the step time, written as the decimal it is.
TEST(StepTime, WritesEachStepsTimeAsItsExactDecimal) {
  struct Case {
    const char* stepTime;
    std::int64_t step;
    const char* time;
  };
  // Step N is at (N - 1) x step time: "0.25" at step 7 is 6 x 0.25 = 1.5, and "2.50" loses its
  // trailing zero. The last case, (10^12 - 1) x (10^15 - 1), exceeds any 64-bit integer and must
  // still come out digit for digit.
  const Case cases[] = {
      {"1", 1, "0"},
      {"1", 1846, "1845"},
      {"0.1", 4, "0.3"},  // 3 x 0.1 in doubles would be 0.30000000000000004
      {"0.1", 11, "1"},
      {"0.25", 7, "1.5"},
      {"0.001", 1'000'001, "1000"},
      {"10", 3, "20"},
      {"2.50", 2, "2.5"},
      {"0.000000000000001", 2, "0.000000000000001"},
      {"999999999999999", kMostSteps, "999999999998999000000000001"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(timeAt(StepTime(c.stepTime), c.step), c.time) << c.stepTime << " x step " << c.step;
  }
  // EXPECT_DOUBLE_EQ allows a few units in the last place, so this only checks that the double is
  // near 0.3, not exact.
  EXPECT_DOUBLE_EQ(StepTime("0.1").secondsAt(4), 0.3);
  EXPECT_DOUBLE_EQ(StepTime("0.1").seconds(), 0.1);
}

TEST(StepTime, RefusesWhatIsNoPositiveDecimal) {
  // Besides signs, exponents, blanks and non-finite words, a sixteen-digit whole part and a
  // sixteenth decimal place are refused, one past the fifteen digits the accepted cases reach.
  for (const char* text : {"0", "0.000", "-1", "+1", "1e-3", "0x10", "", ".", "1.2.3", " 1", "1 ", "nan", "inf",
                           "1234567890123456", "0.0000000000000001"}) {
    // If the constructor does not throw, ADD_FAILURE records it and the loop goes on to the next
    // text.
    try {
      StepTime stepTime(text);
      ADD_FAILURE() << "'" << text << "' was taken";
    } catch (const UsageError& e) {
      EXPECT_THAT(e.what(), HasSubstr(std::string("--step-time ") + text + ": expected the seconds between two steps"));
    }
  }
}

// --plot-range in steps, or in seconds with a step time: the steps whose times fall within.
TEST(PlotWindow, ReadsStepsOrTimesWithEitherEndLeftOut) {
  struct Case {
    const char* range;
    std::optional<std::string> stepTime;
    std::optional<std::int64_t> first, last;
  };
  // Times are those of the steps: with step time 1, second 1834 is step 1835's; with 0.5, ":0.99"
  // holds 0 and 0.5 s, steps 1 and 2, and "1:" starts at step 3's 1 s.
  const Case cases[] = {
      {"1835:1846", std::nullopt, 1835, 1846},
      {"1835:", std::nullopt, 1835, std::nullopt},
      {":10", std::nullopt, std::nullopt, 10},
      {":", std::nullopt, std::nullopt, std::nullopt},
      {"7:7", std::nullopt, 7, 7},
      {"1834:1845", "1", 1835, 1846},
      {"0.25:0.5", "0.1", 4, 6},  // 0.3, 0.4 and 0.5 s
      {"0.3:0.3", "0.1", 4, 4},   // exactly on step 4's time, though 0.3 / 0.1 is not 3 in doubles
      {"1:", "0.5", 3, std::nullopt},
      {":0.99", "0.5", std::nullopt, 2},
  };
  for (const Case& c : cases) {
    // Builds the optional step time only when a case has one, so one call covers both steps and
    // seconds.
    const auto stepTime = c.stepTime ? std::optional<StepTime>(StepTime(*c.stepTime)) : std::nullopt;
    const PlotWindow window = plotWindow(c.range, stepTime);
    EXPECT_EQ(window.first, c.first) << c.range;
    EXPECT_EQ(window.last, c.last) << c.range;
  }
}

TEST(PlotWindow, RefusesARangeItCannotReadNamingTheOption) {
  struct Case {
    const char* range;
    std::optional<std::string> stepTime;
    const char* message;
  };
  // The range splits at its first colon, so "1:2:3" has TO "2:3"; "0.25:0.28" is refused at
  // reading because no multiple of 0.1 s lies in it.
  const Case cases[] = {
      {"1835", std::nullopt, "--plot-range 1835: expected FROM:TO, either end left out for the run's own"},
      {"0:10", std::nullopt, "--plot-range 0:10: '0' is not a step number (a whole number from 1 to"},
      {"1.5:10", std::nullopt, "'1.5' is not a step number (a whole number from 1 to 1000000000000; give --step-time"},
      {"a:b", std::nullopt, "--plot-range a:b: 'a' is not a step number"},
      {"1:2:3", std::nullopt, "--plot-range 1:2:3: '2:3' is not a step number"},
      {"10:5", std::nullopt, "--plot-range 10:5: FROM is after TO"},
      {"-1:5", "0.1", "--plot-range -1:5: '-1' is not a time in seconds"},
      {"2:1.5", "0.1", "--plot-range 2:1.5: FROM is after TO"},
      {"0.25:0.28", "0.1", "--plot-range 0.25:0.28: no step's time is in it (the steps are 0.1 s apart)"},
  };
  for (const Case& c : cases) {
    const auto stepTime = c.stepTime ? std::optional<StepTime>(StepTime(*c.stepTime)) : std::nullopt;
    try {
      plotWindow(c.range, stepTime);
      ADD_FAILURE() << c.range << " was taken";
    } catch (const UsageError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

TEST(PlotWindow, HoldsTheStepsBetweenItsEnds) {
  // Both ends are held; a window with no TO holds steps up to kMostSteps.
  const PlotWindow window{.first = 4, .last = 6};
  std::vector<std::int64_t> held;
  for (std::int64_t step = 1; step <= 8; ++step) {
    if (window.contains(step)) held.push_back(step);
  }
  EXPECT_THAT(held, ElementsAre(4, 5, 6));
  EXPECT_TRUE(PlotWindow{.first = 4}.contains(kMostSteps));
}

// One column of each kind, the kinds in the columns' order.
const std::vector<std::string> kColumns = {"debit", "switchOn", "Chart/Tarvik.detectionFuite.FuiteDetectee"};
const std::vector<ColumnKind> kKinds = {ColumnKind::Input, ColumnKind::Output, ColumnKind::State};

TEST(PlotSignals, EveryColumnInOrderOrThoseNamedInTheirOrder) {
  // Renders each signal as name@value, the value being its column's index in kColumns, as the
  // expectations show.
  auto described = [](const std::vector<PlotSignal>& signals) {
    std::vector<std::string> text;
    for (const auto& s : signals) text.push_back(s.name + "@" + std::to_string(s.value));
    return text;
  };
  // With no names chosen, every column is plotted, in column order.
  EXPECT_THAT(described(plotSignals(kColumns, kKinds, {})),
              ElementsAre("debit@0", "switchOn@1", "Chart/Tarvik.detectionFuite.FuiteDetectee@2"));
  // " debit " matches "debit", so names are matched without their surrounding blanks, and the
  // chosen order is kept.
  const std::vector<std::string> chosen = {"Chart/Tarvik.detectionFuite.FuiteDetectee", " debit "};
  const auto signals = plotSignals(kColumns, kKinds, chosen);
  EXPECT_THAT(described(signals), ElementsAre("Chart/Tarvik.detectionFuite.FuiteDetectee@2", "debit@0"));
  // Each signal takes the kind at its column's index.
  EXPECT_EQ(signals[0].kind, ColumnKind::State);
  EXPECT_EQ(signals[1].kind, ColumnKind::Input);
}

TEST(PlotSignals, RefusesANameNoColumnHasListingThoseThereAre) {
  struct Case {
    std::vector<std::string> columns;
    std::vector<ColumnKind> kinds;
    std::vector<std::string> chosen;
    const char* message;
  };
  // Blanks around a name are dropped before the checks, so " debit" repeats "debit" and " " is an
  // empty name; where the run has no state column, the message adds that state columns need
  // --states.
  const Case cases[] = {
      {kColumns,
       kKinds,
       {"switchOn", "debi"},
       "--plot-signals: 'debi' is not a column of this run; its columns are debit, switchOn, "
       "Chart/Tarvik.detectionFuite.FuiteDetectee"},
      {{"debit", "switchOn"},
       {ColumnKind::Input, ColumnKind::Output},
       {"Chart/Tarvik"},
       "'Chart/Tarvik' is not a column of this run; its columns are debit, switchOn (state columns, "
       "Chart/..., need --states)"},
      {kColumns, kKinds, {"step"}, "--plot-signals: 'step' is not a column of this run"},
      {kColumns, kKinds, {"debit", "debit"}, "--plot-signals: 'debit' is named twice"},
      {kColumns, kKinds, {"debit", " "}, "--plot-signals: a name is empty (a comma at either end, or two in a row)"},
      {kColumns, kKinds, {"debit", "switchOn", " debit"}, "--plot-signals: 'debit' is named twice"},
  };
  for (const Case& c : cases) {
    try {
      plotSignals(c.columns, c.kinds, c.chosen);
      ADD_FAILURE() << c.message;
    } catch (const UsageError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

// Keeps only the text of each tick, which is what the cases compare.
std::vector<std::string> labels(const std::vector<RoundTick>& ticks) {
  std::vector<std::string> text;
  for (const auto& tick : ticks) text.push_back(tick.label);
  return text;
}

// Multiples of the smallest 1-2-5 step that leaves no more than `most`, zero among them when in
// range, each written with the decimals its step needs.
TEST(RoundTicks, LabelsRoundValuesWithZeroWhenInRange) {
  struct Case {
    double low, high;
    int most;
    double finest;
    std::vector<std::string> expected;
  };
  // From 0 to 483 with at most 3 ticks, step 100 gives five, so step 200 gives 0, 200 and 400; -7
  // to 12 needs step 10, since step 5 gives four. A finest of 1 keeps the step at 1 or more, so 1
  // to 4 is labelled in whole steps; a low equal to high gives one tick.
  const Case cases[] = {
      {0, 483, 3, 0, {"0", "200", "400"}},
      {0, 1, 3, 0, {"0", "0.5", "1"}},
      {0, 100, 3, 0, {"0", "50", "100"}},
      {-7, 12, 3, 0, {"0", "10"}},
      {-0.3, 0.25, 3, 0, {"-0.2", "0", "0.2"}},
      {0.1, 0.35, 3, 0, {"0.1", "0.2", "0.3"}},
      {65000, 65535, 3, 0, {"65000", "65200", "65400"}},
      {1, 1846, 10, 1, {"200", "400", "600", "800", "1000", "1200", "1400", "1600", "1800"}},
      {1835, 1846, 10, 1, {"1836", "1838", "1840", "1842", "1844", "1846"}},
      {1, 4, 10, 1, {"1", "2", "3", "4"}},  // never a fraction of a step
      {0, 0.9, 10, 0, {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9"}},
      {0, 0.3, 10, 0, {"0", "0.05", "0.1", "0.15", "0.2", "0.25", "0.3"}},
      {100, 100, 3, 0, {"100"}},
      {0.3, 0.3, 3, 0, {"0.3"}},
      {-1e308, 1e308, 3, 0, {"-1e+308", "1e+308"}},  // a span past the doubles: its ends
  };
  for (const Case& c : cases) {
    EXPECT_THAT(labels(roundTicks(c.low, c.high, c.most, c.finest)), ElementsAreArray(c.expected))
        << c.low << " to " << c.high;
  }
  // A NaN or infinite end gives no ticks at all.
  EXPECT_THAT(roundTicks(NAN, 1, 3), ::testing::IsEmpty());
  EXPECT_THAT(roundTicks(0, INFINITY, 3), ::testing::IsEmpty());
  const auto ticks = roundTicks(0.1, 0.35, 3);
  // Values are doubles checked only to within a few units in the last place; the labels above
  // carry the exact decimal text.
  EXPECT_DOUBLE_EQ(ticks.back().value, 0.3);
}

}  // namespace
}  // namespace tarvik::sim
