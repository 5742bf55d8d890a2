// Tests of the leak-detection chart's step through its block library: the flow classes and the
// stability band, measurement windows, leaks and breaks, the arm and its rearm, the 16-bit volume
// with its diagnostic, not-a-number inputs, and sub-chart codes that no state has.
#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "leak_bench.h"

namespace tarvik::leak {
namespace {

using namespace testing;
using ::testing::HasSubstr;

// Fed as temps or rearmement, to check that comparisons with NaN move no state.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Enters the chart and brings a steady `debit` to DebitStable and ModeDetection (window started at
// temps 2); returns the next temps.
double startWindow(LeakBench& bench, double debit = 100) {
  // Inputs are debit, debitPrecedent, temps and rearmement. The first step enters through the
  // default transitions: DebitNul, ModeRepos and BrasFerme.
  bench.step({0, 0, 0, 0});
  // A debit above 12 leaves DebitNul for DebitInstable.
  bench.step({debit, debit, 1, 0});
  // Equal to debitPrecedent, the flow is inside the band, so debitStable becomes 1. ModeRepos sees
  // it in the same step and enters ModeDetection with tempsInitial 2.
  bench.step({debit, debit, 2, 0});
  EXPECT_EQ(bench.active(), "DebitStable+ModeDetection+BrasFerme");
  return 3;
}

TEST(LeakChart, WorkedRunWithRearm) {
  LeakBench bench;
  bench.ready();
  // Before the first step no state is active.
  EXPECT_EQ(bench.active(), "");
  bench.step({100, 100, 0, 0});
  EXPECT_EQ(bench.active(), "DebitNul+ModeRepos+BrasFerme");
  // Entering BrasFerme sets switchOn to 1 and echoes it.
  EXPECT_EQ(bench.takeEcho(), "switchOn =\n1\n");
  EXPECT_EQ(bench.out(kDebitDetecte), 0);
  EXPECT_EQ(bench.out(kSwitchOn), 1);
  bench.step({100, 100, 1, 0});
  EXPECT_EQ(bench.active(), "DebitInstable+ModeRepos+BrasFerme");
  EXPECT_EQ(bench.out(kDebitDetecte), 1);
  EXPECT_EQ(bench.out(kDebitSortant), 0) << "no during action in a step that takes a transition";
  bench.step({100, 100, 2, 0});
  EXPECT_EQ(bench.active(), "DebitStable+ModeDetection+BrasFerme");
  EXPECT_EQ(bench.out(kDebitStable), 1);
  // The window starts at this step's temps and fixes a and b from the bench's parameters.
  EXPECT_EQ(bench.local("tempsInitial"), 2);
  EXPECT_EQ(bench.local("a"), 0.5);
  EXPECT_EQ(bench.local("b"), 0);
  // Now the during action copies debit to debitSortant, and the window's figures follow.
  // tempsFuite = 3 - 2 = 1, and volumeCourant = 1 x 100 / 3600 = 0.03, truncated to 0.
  bench.step({100, 100, 3, 0});
  EXPECT_EQ(bench.out(kDebitSortant), 100);
  EXPECT_EQ(bench.out(kTempsFuite), 1);
  EXPECT_EQ(bench.out(kVolumeCourant), 0);
  // temps runs from 4 to 1837, so tempsFuite ends at 1835 and the next temps is 1838.
  double temps = bench.steady(100, 1834, 4);  // steps 5 to 1838
  EXPECT_EQ(bench.out(kVolumeCourant), 50) << "1835 x 100 / 3600 = 50.97";
  // tempsFuite 1836 gives 51.0, yet ModeDetection stays. Its leak guard runs before the during
  // action and saw the previous 50, which is not above 0.5 x 100 + 0.
  bench.step({100, 100, temps++, 0});  // step 1839
  EXPECT_EQ(bench.out(kTempsFuite), 1836);
  EXPECT_EQ(bench.out(kVolumeCourant), 51);
  EXPECT_EQ(bench.active(), "DebitStable+ModeDetection+BrasFerme");
  // In the same step the leak clears switchOn, and the arm region opens on switchOn == 0. The
  // taken transition skips the during action, so the figures stay at 1836 and 51.
  bench.step({100, 100, temps++, 0});  // step 1840: 51 > 0.5 x 100 + 0
  EXPECT_EQ(bench.active(), "DebitStable+FuiteDetectee+BrasOuvert");
  EXPECT_EQ(bench.out(kSwitchOn), 0);
  EXPECT_EQ(bench.out(kTempsFuite), 1836);
  EXPECT_EQ(bench.out(kVolumeCourant), 51);
  // rearmement 0 moves the open arm to RearmementEnCours; opening the arm echoed nothing.
  bench.step({100, 100, temps++, 0});
  EXPECT_EQ(bench.active(), "DebitStable+FuiteDetectee+RearmementEnCours");
  EXPECT_EQ(bench.takeEcho(), "");
  // rearmement 1 closes the arm, which sets switchOn to 1 again.
  bench.step({100, 100, temps++, 1});
  EXPECT_EQ(bench.active(), "DebitStable+FuiteDetectee+BrasFerme");
  EXPECT_EQ(bench.out(kSwitchOn), 1);
  EXPECT_EQ(bench.takeEcho(), "switchOn =\n1\n");
  // FuiteDetectee leaves for ModeRepos only once it sees switchOn == 1, one step after the arm
  // closed.
  bench.step({100, 100, temps++, 1});
  EXPECT_EQ(bench.active(), "DebitStable+ModeRepos+BrasFerme");
  // debitStable is still 1, so a new window starts at this temps with its figures reset to 0.
  bench.step({100, 100, temps, 1});
  EXPECT_EQ(bench.active(), "DebitStable+ModeDetection+BrasFerme");
  EXPECT_EQ(bench.local("tempsInitial"), temps);
  EXPECT_EQ(bench.out(kTempsFuite), 0);
  EXPECT_EQ(bench.out(kVolumeCourant), 0);
  EXPECT_TRUE(bench.library.host().warnings().empty());
  EXPECT_TRUE(bench.observer.inconsistencies().empty());
}

struct BandCase {
  double debit;
  bool stable;
};

// Names the case in test listings; the default would print the struct's raw bytes, padding included.
void PrintTo(const BandCase& c, std::ostream* out) {
  *out << "debit " << c.debit << (c.stable ? " stable" : " not stable");
}

// Each case runs two fresh benches: one reaches the band test from DebitInstable, the other from
// DebitStable.
class StabilityBand : public ::testing::TestWithParam<BandCase> {};

// debitPrecedent 100: the band is 99 to 101, bounds included, from either side.
TEST_P(StabilityBand, JudgedTheSameFromInstableAndFromStable) {
  const BandCase c = GetParam();
  LeakBench fromInstable;
  fromInstable.ready();
  fromInstable.step({0, 0, 0, 0});
  // 50 takes DebitNul to DebitInstable; the band is judged in the next step, against
  // debitPrecedent 100.
  fromInstable.step({50, 50, 1, 0});
  EXPECT_EQ(fromInstable.active(), "DebitInstable+ModeRepos+BrasFerme");
  fromInstable.step({c.debit, 100, 2, 0});
  EXPECT_EQ(fromInstable.active(),
            c.stable ? "DebitStable+ModeDetection+BrasFerme" : "DebitInstable+ModeRepos+BrasFerme")
      << "in the step that turns stable the window starts too";
  EXPECT_EQ(fromInstable.out(kDebitStable), c.stable ? 1 : 0);

  LeakBench fromStable;
  fromStable.ready();
  const double temps = startWindow(fromStable);
  // From DebitStable the leaving guard is the strict negation of the band, so the same five values
  // split the same way. debitDetecte stays 1 in both states.
  fromStable.step({c.debit, 100, temps, 0});
  EXPECT_EQ(fromStable.active(),
            c.stable ? "DebitStable+ModeDetection+BrasFerme" : "DebitInstable+ModeRepos+BrasFerme");
  EXPECT_EQ(fromStable.out(kDebitStable), c.stable ? 1 : 0);
  EXPECT_EQ(fromStable.out(kDebitDetecte), 1);
}

// Each bound of 99 to 101, and the first integer outside each bound.
INSTANTIATE_TEST_SUITE_P(Bounds, StabilityBand,
                         ::testing::Values(BandCase{98, false}, BandCase{99, true}, BandCase{100, true},
                                           BandCase{101, true}, BandCase{102, false}));

TEST(LeakChart, TwelveIsNoFlowAndThirteenIsAFlow) {
  LeakBench bench;
  bench.ready();
  bench.step({0, 0, 0, 0});
  // 12 is not above 12, so DebitNul stays and its during action copies debit to debitSortant.
  bench.step({12, 12, 1, 0});
  EXPECT_EQ(bench.active(), "DebitNul+ModeRepos+BrasFerme");
  EXPECT_EQ(bench.out(kDebitDetecte), 0);
  EXPECT_EQ(bench.out(kDebitSortant), 12) << "during action of DebitNul";
  bench.step({13, 12, 2, 0});
  EXPECT_EQ(bench.active(), "DebitInstable+ModeRepos+BrasFerme");
  EXPECT_EQ(bench.out(kDebitDetecte), 1);
  bench.step({12, 13, 3, 0});
  EXPECT_EQ(bench.active(), "DebitNul+ModeRepos+BrasFerme") << "transition 2 is tested before transition 4";
  EXPECT_EQ(bench.out(kDebitDetecte), 0);
}

TEST(LeakChart, AFlowDropGoesThroughInstableAndEndsTheWindow) {
  LeakBench bench;
  bench.ready();
  double temps = startWindow(bench);
  // 30 more steps give tempsFuite 30 and a volume of 30 x 100 / 3600 = 0.83, truncated to 0.
  temps = bench.steady(100, 30, temps);
  ASSERT_EQ(bench.out(kTempsFuite), 30);
  ASSERT_EQ(bench.out(kVolumeCourant), 0) << "30 x 100 / 3600 = 0.83";
  // 0 against 100 leaves the band and clears debitStable. The leak guard sees 0 > 0.5 x 0 + 0 as
  // false, so ModeDetection leaves for ModeRepos on debitStable == 0.
  bench.step({0, 100, temps++, 0});
  EXPECT_EQ(bench.active(), "DebitInstable+ModeRepos+BrasFerme");
  EXPECT_EQ(bench.out(kDebitStable), 0);
  EXPECT_EQ(bench.out(kDebitDetecte), 1);
  EXPECT_EQ(bench.out(kTempsFuite), 30) << "the window keeps its last figures";
  // 0 is at most 12, so DebitInstable goes to DebitNul and debitDetecte falls to 0.
  bench.step({0, 0, temps++, 0});
  EXPECT_EQ(bench.active(), "DebitNul+ModeRepos+BrasFerme");
  EXPECT_EQ(bench.out(kDebitDetecte), 0);
}

TEST(LeakChart, LeakTestComesBeforeTheEndOfTheWindow) {
  // With volume drawn, a drop to 0 puts the limit line at b = 0 under it: a leak, not a rest.
  LeakBench bench;
  bench.ready();
  double temps = startWindow(bench);
  temps = bench.steady(100, 80, temps);
  ASSERT_EQ(bench.out(kVolumeCourant), 2);
  bench.step({0, 100, temps, 0});
  EXPECT_EQ(bench.active(), "DebitInstable+FuiteDetectee+BrasOuvert");
  EXPECT_EQ(bench.out(kDebitStable), 0);
  EXPECT_EQ(bench.out(kSwitchOn), 0);
}

TEST(LeakChart, NoFlowAtAllStaysStable) {
  LeakBench bench;
  bench.ready();
  const double temps = startWindow(bench);
  // With debitPrecedent 0 the band is 0 to 0, so debit 0 stays stable and the window runs on.
  bench.step({0, 0, temps, 0});
  EXPECT_EQ(bench.active(), "DebitStable+ModeDetection+BrasFerme");
}

TEST(LeakChart, BreakDeclaredInTheStepThatLeavesDebitStable) {
  LeakBench bench;
  bench.ready();
  const double temps = startWindow(bench);
  // 2001 leaves the band around 100 and clears debitStable. In the same step ModeDetection still
  // declares the break, because debit exceeds debitRupture.
  bench.step({2001, 100, temps, 0});
  EXPECT_EQ(bench.active(), "DebitInstable+FuiteDetectee+BrasOuvert");
  EXPECT_EQ(bench.out(kDebitStable), 0);
  EXPECT_EQ(bench.out(kSwitchOn), 0);
}

TEST(LeakChart, BreakThresholdIsStrict) {
  LeakBench bench;
  bench.ready();
  double temps = startWindow(bench, 2000);
  // 2000 is inside the band and not above debitRupture. 2001 is still inside 1980 to 2020, so only
  // the break guard changes.
  bench.step({2000, 2000, temps++, 0});
  EXPECT_EQ(bench.active(), "DebitStable+ModeDetection+BrasFerme");
  bench.step({2001, 2000, temps, 0});
  EXPECT_EQ(bench.active(), "DebitStable+FuiteDetectee+BrasOuvert");
}

TEST(LeakChart, NoBreakWithoutAWindow) {
  LeakBench bench;
  bench.ready();
  bench.step({0, 0, 0, 0});
  // 5000, then 9000 against 5000, stay outside the band. ModeRepos never starts a window, so
  // debitRupture is never tested.
  bench.step({5000, 0, 1, 0});
  bench.step({9000, 5000, 2, 0});
  EXPECT_EQ(bench.active(), "DebitInstable+ModeRepos+BrasFerme");
  EXPECT_EQ(bench.out(kSwitchOn), 1);
}

TEST(LeakChart, VolumeMaxiAloneDeclaresALeak) {
  // A limit line far above the estimate (64647 at 3600): only volumeMaxi can end the window.
  LeakBench bench({.debitMaxi = 10000, .debitMini = 100, .debitRupture = 5000, .volumeMaxi = 10, .volumeMini = 100000});
  bench.ready();
  double temps = startWindow(bench, 3600);
  // At 3600 per 3600 of temps, one unit of volume is drawn per step, so 11 steps reach 11. The
  // leak guard in the last of them ran before the update and saw 10.
  temps = bench.steady(3600, 11, temps);
  EXPECT_EQ(bench.out(kVolumeCourant), 11);
  EXPECT_EQ(bench.active(), "DebitStable+ModeDetection+BrasFerme") << "the test saw 10, not above 10";
  // Now 11 > volumeMaxi 10.
  bench.step({3600, 3600, temps, 0});
  EXPECT_EQ(bench.active(), "DebitStable+FuiteDetectee+BrasOuvert");
}

TEST(LeakChart, EqualFlowPointsLeaveOnlyVolumeMaxiAndBreak) {
  for (const double flow : {0.0, 100.0}) {
    SCOPED_TRACE(flow);
    // Equal debitMaxi and debitMini leave a infinite or NaN. Either way volumeCourant > a*debit +
    // b is false whatever the volume.
    LeakBench bench({.debitMaxi = flow, .debitMini = flow, .debitRupture = 5000, .volumeMaxi = 20, .volumeMini = 5});
    bench.ready();
    double temps = startWindow(bench, 3600);
    EXPECT_TRUE(std::isinf(bench.local("a")) || std::isnan(bench.local("a")));
    // 3600 an hour: the estimate is the window's length; the line would have tripped long ago.
    temps = bench.steady(3600, 21, temps);
    EXPECT_EQ(bench.out(kVolumeCourant), 21);
    EXPECT_EQ(bench.active(), "DebitStable+ModeDetection+BrasFerme");
    // 21 > volumeMaxi 20, while the 3600 flow stays below debitRupture 5000.
    bench.step({3600, 3600, temps, 0});
    EXPECT_EQ(bench.active(), "DebitStable+FuiteDetectee+BrasOuvert");
  }
}

// Opens the arm with a break and returns the next temps.
double openArm(LeakBench& bench, double rearmement) {
  // rearmement is held at the given value from the very first step.
  bench.step({0, 0, 0, rearmement});
  bench.step({100, 100, 1, rearmement});
  bench.step({100, 100, 2, rearmement});
  // 3000 against 3000 stays stable but exceeds the bench's debitRupture, so the leak opens the
  // arm.
  bench.step({3000, 3000, 3, rearmement});
  EXPECT_EQ(bench.active(), "DebitStable+FuiteDetectee+BrasOuvert");
  // Discards the echo from entering BrasFerme.
  bench.takeEcho();
  return 4;
}

TEST(LeakChart, RearmNeedsZeroThenOne) {
  struct Case {
    const char* what;
    std::vector<double> rearm;  // rearmement in the steps after the opening one
    const char* arm;
  };
  // Only an exact 0 reaches RearmementEnCours, and only an exact 1 then closes the arm. 0.5 and
  // NaN equal neither, and a held 1 never passes through 0.
  const Case cases[] = {
      {"held at 1", {1, 1, 1}, "BrasOuvert"},
      {"0.5 moves nothing", {0.5, 0.5}, "BrasOuvert"},
      {"NaN moves nothing", {kNaN, kNaN}, "BrasOuvert"},
      {"0 alone", {0, 0, 0}, "RearmementEnCours"},
      {"0 then 0.5", {0, 0.5, kNaN}, "RearmementEnCours"},
      {"1, 0 then 1", {1, 0, 1}, "BrasFerme"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LeakBench bench;
    bench.ready();
    double temps = openArm(bench, 1);
    // debit 3000 keeps the break condition, so FuiteDetectee stays until the arm closes.
    for (double r : c.rearm) bench.step({3000, 3000, temps++, r});
    EXPECT_THAT(bench.active(), ::testing::EndsWith(c.arm));
    const bool closed = std::string(c.arm) == "BrasFerme";
    EXPECT_EQ(bench.out(kSwitchOn), closed ? 1 : 0);
    EXPECT_EQ(bench.takeEcho(), closed ? "switchOn =\n1\n" : "");
  }
}

TEST(LeakChart, VolumeWrapsPast65535WithTheDiagnostic) {
  // volumeMaxi and volumeMini at 1e9 keep the leak guards false, and debitRupture 60000 stays
  // above the flow, so only the volume arithmetic is observed.
  LeakBench bench({.debitMaxi = 1000, .debitMini = 100, .debitRupture = 60000, .volumeMaxi = 1e9, .volumeMini = 1e9});
  bench.ready();
  startWindow(bench, 36000);  // ten units of volume per unit of temps
  // (65541.5 - 0) / 10 after the window's start at 2: the estimate is 65541.5.
  bench.step({36000, 36000, 2 + 6554.15, 0});
  // 65541.5 truncates to 65541, which wraps modulo 65536 to 5. The host gets one warning naming
  // the chart, the output and the unwrapped value.
  EXPECT_EQ(bench.out(kVolumeCourant), 5);
  const auto& warnings = bench.library.host().warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], HasSubstr("tarvik_complet_IHM/Chart"));
  EXPECT_THAT(warnings[0], HasSubstr("volumeCourant"));
  EXPECT_THAT(warnings[0], HasSubstr("65541.5"));
  // 65542 wraps to 6 with a second warning, while the leak guard compared the wrapped 5.
  bench.step({36000, 36000, 2 + 6554.2, 0});
  EXPECT_EQ(bench.active(), "DebitStable+ModeDetection+BrasFerme") << "the leak test saw the wrapped 5";
  EXPECT_EQ(bench.out(kVolumeCourant), 6);
  EXPECT_EQ(warnings.size(), 2u);
}

TEST(LeakChart, NotANumberTimeGivesVolumeZeroWithTheDiagnostic) {
  LeakBench bench;
  bench.ready();
  startWindow(bench);
  // A NaN temps makes tempsFuite NaN. The volume from NaN is stored as 0 with one warning, and a
  // NaN rearmement moves nothing while the arm is closed.
  bench.step({100, 100, kNaN, kNaN});
  EXPECT_TRUE(std::isnan(bench.out(kTempsFuite)));
  EXPECT_EQ(bench.out(kVolumeCourant), 0);
  EXPECT_EQ(bench.library.host().warnings().size(), 1u);
  EXPECT_EQ(bench.active(), "DebitStable+ModeDetection+BrasFerme");
  // A window started at a NaN time never measures a number.
  LeakBench late;
  late.ready();
  late.step({0, 0, 0, 0});
  late.step({100, 100, 1, 0});
  // Entering ModeDetection records this NaN temps as tempsInitial.
  late.step({100, 100, kNaN, 0});
  EXPECT_TRUE(std::isnan(late.local("tempsInitial")));
  // 4 minus NaN is NaN, so the volume is again 0 with its one warning.
  late.step({100, 100, 4, 0});
  EXPECT_EQ(late.out(kVolumeCourant), 0);
  EXPECT_EQ(late.library.host().warnings().size(), 1u);
}

TEST(LeakChart, NegativeEstimateWrapsToo) {
  LeakBench bench({.debitMaxi = 1000, .debitMini = 100, .debitRupture = 5000, .volumeMaxi = 500, .volumeMini = 50});
  bench.ready();
  startWindow(bench, 3600);
  // tempsFuite (2 - 3.7) - 2 = -3.7 gives -3.7 x 3600 / 3600 = -3.7. That truncates to -3 and
  // wraps to 65536 - 3 = 65533, with one warning.
  bench.step({3600, 3600, 2 - 3.7, 0});
  EXPECT_EQ(bench.out(kVolumeCourant), 65533);
  EXPECT_EQ(bench.library.host().warnings().size(), 1u);
  EXPECT_EQ(bench.active(), "DebitStable+ModeDetection+BrasFerme") << "not compared yet";
  // The leak guard now compares the wrapped 65533 with volumeMaxi 500.
  bench.step({3600, 3600, 3, 0});
  EXPECT_EQ(bench.active(), "DebitStable+FuiteDetectee+BrasOuvert") << "65533 is above volumeMaxi";
}

}  // namespace
}  // namespace tarvik::leak
