// Tests of the leak-detection block as the host sees it: its port description, run-time
// parameters, initial outputs, the reading of its parameters and their errors, its saved state
// with the two-chunk descriptor, its test points, and what a restore carries on from.
#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hosting/descriptor_codec.h"
#include "leak_bench.h"
#include "leak_chart.h"

namespace tarvik::leak {
namespace {

using namespace testing;
using chart::Array;
using chart::ArrayClass;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::StartsWith;

std::vector<double> typeCodes(const Array* ports) {
  std::vector<double> codes;
  for (std::size_t i = 0; i < ports->numel(); ++i)
    codes.push_back(ports->field(i, "type")->field(0, "base")->numberAt(0));
  return codes;
}

TEST(LeakBlock, PortDescriptionAndRuntimeParameters) {
  LeakBench bench;
  const auto ports = bench.library.command("get_autoinheritance_info", {1});
  EXPECT_THAT(typeCodes(ports->field(0, "inputs")), ElementsAre(5, 5, 10, 10));
  EXPECT_THAT(typeCodes(ports->field(0, "parameters")), ElementsAre(10, 10, 10, 10, 10));
  EXPECT_THAT(typeCodes(ports->field(0, "outputs")), ElementsAre(1, 10, 10, 10, 5, 5));
  const Array* outputs = ports->field(0, "outputs");
  for (std::size_t i = 0; i < outputs->numel(); ++i) {
    EXPECT_EQ(outputs->field(i, "size")->describe(), "1x2 double");
    EXPECT_EQ(outputs->field(i, "complexity")->numberAt(0), 0);
  }
  EXPECT_TRUE(bench.library.command("get_autoinheritance_info", {2})->isEmpty());
  bench.ready();
  std::vector<std::string> names;
  for (const auto& parameter : bench.block.block().runtimeParameters) names.push_back(parameter.name);
  EXPECT_THAT(names, ElementsAre("p1", "p2", "p3", "p4", "p5"));
  EXPECT_EQ(bench.block.block().runtimeParameters[3].value->numberAt(0), 500) << "p4 is volumeMaxi";
}

TEST(LeakBlock, InitialOutputsAtEveryInitialise) {
  LeakBench bench;
  bench.ready();
  const double initial[] = {0, 0, 0, 1, 0, 0};
  for (std::size_t port = 1; port <= 6; ++port) EXPECT_EQ(bench.out(port), initial[port - 1]) << "port " << port;
  EXPECT_EQ(bench.takeEcho(), "") << "nothing runs before the first step";
  bench.steady(3000, 4, 0);
  ASSERT_EQ(bench.out(kSwitchOn), 0);
  bench.block.initialise();
  for (std::size_t port = 1; port <= 6; ++port) EXPECT_EQ(bench.out(port), initial[port - 1]) << "port " << port;
  EXPECT_EQ(bench.active(), "");
  EXPECT_EQ(bench.local("a"), 0);
}

TEST(LeakBlock, SavedStateInfoHasSeventeenEntriesFromTwoChunks) {
  const auto definition = leakChartDefinition();
  ASSERT_EQ(definition.descriptorChunks.size(), 2u);
  EXPECT_THAT(definition.descriptorChunks[0],
              StartsWith("100 S1x10'type','srcId','name','auxInfo'{{M[1],M[24],T\"debitDetecte\",}"));
  EXPECT_THAT(definition.descriptorChunks[1], StartsWith("100 S1x7'type'"));

  LeakBench bench;
  bench.ready();
  const auto state = bench.block.saveState();
  const Array* vars = bench.library.host().savedStateInfo(1.0)->field(0, "varInfo");
  ASSERT_EQ(vars->numel(), 17u);
  const std::tuple<int, int, const char*, ArrayClass> expected[] = {
      {1, 24, "debitDetecte", ArrayClass::Logical},
      {1, 155, "debitSortant", ArrayClass::UInt16},
      {1, 30, "debitStable", ArrayClass::Double},
      {1, 31, "switchOn", ArrayClass::Double},
      {1, 102, "tempsFuite", ArrayClass::Double},
      {1, 153, "volumeCourant", ArrayClass::UInt16},
      {3, 151, "a", ArrayClass::Double},
      {3, 152, "b", ArrayClass::Double},
      {3, 72, "tempsInitial", ArrayClass::Double},
      {8, 0, "is_active_c1_tarvik_complet_IHM", ArrayClass::UInt8},
      {8, 33, "is_active_detectionDebit", ArrayClass::UInt8},
      {8, 45, "is_active_detectionFuite", ArrayClass::UInt8},
      {8, 80, "is_active_rearmementBras", ArrayClass::UInt8},
      {9, 0, "is_c1_tarvik_complet_IHM", ArrayClass::UInt8},
      {9, 33, "is_detectionDebit", ArrayClass::UInt8},
      {9, 45, "is_detectionFuite", ArrayClass::UInt8},
      {9, 80, "is_rearmementBras", ArrayClass::UInt8}};
  for (std::size_t i = 0; i < 17; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(vars->field(i, "type")->numberAt(0), std::get<0>(expected[i]));
    EXPECT_EQ(vars->field(i, "srcId")->numberAt(0), std::get<1>(expected[i]));
    EXPECT_EQ(vars->field(i, "name")->text(), std::get<2>(expected[i]));
    EXPECT_TRUE(state->cell(i)->isClass(std::get<3>(expected[i])));
  }
  EXPECT_EQ(state->cell(3)->numberAt(0), 1) << "switchOn starts at 1";
}

TEST(LeakBlock, TestPointMapLogsThreeLocalsThenThirteenStates) {
  LeakBench bench;
  bench.ready();
  const auto* map = bench.library.host().testPoints(bench.block.block());
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->entries.size(), 16u);
  std::vector<std::string> paths, types, signals;
  for (const auto& entry : map->entries) {
    paths.push_back(entry.blockPath);
    types.push_back(entry.dataType);
    signals.push_back(entry.signalName);
  }
  EXPECT_THAT(paths,
              ElementsAre("Chart/tempsInitial", "Chart/a", "Chart/b", "Chart/Tarvik", "Chart/Tarvik.detectionDebit",
                          "Chart/Tarvik.detectionDebit.DebitInstable", "Chart/Tarvik.detectionDebit.DebitNul",
                          "Chart/Tarvik.detectionDebit.DebitStable", "Chart/Tarvik.detectionFuite",
                          "Chart/Tarvik.detectionFuite.FuiteDetectee", "Chart/Tarvik.detectionFuite.ModeDetection",
                          "Chart/Tarvik.detectionFuite.ModeRepos", "Chart/Tarvik.rearmementBras",
                          "Chart/Tarvik.rearmementBras.BrasFerme", "Chart/Tarvik.rearmementBras.BrasOuvert",
                          "Chart/Tarvik.rearmementBras.RearmementEnCours"));
  EXPECT_EQ(std::count(types.begin(), types.end(), "real_T"), 3);
  EXPECT_EQ(types[3], "uint8_T");
  EXPECT_EQ(signals[9], "FuiteDetectee");
}

struct RefusalCase {
  const char* what;
  std::vector<std::pair<std::size_t, Array::Ptr (*)()>> refused;  // dialog index, value
  const char* named;
};

Array::Ptr row() { return Array::doubleMatrix(1, 2); }
Array::Ptr complexValue() {
  auto value = Array::doubleScalar(1);
  value->makeComplex();
  return value;
}
Array::Ptr text() { return Array::string("500"); }

TEST(LeakBlock, ParameterErrorsNameTheFirstRefusedInReadingOrder) {
  const RefusalCase cases[] = {
      {"1x2 volumeMaxi", {{3, row}}, "volumeMaxi"},
      {"volumeMini and debitRupture", {{4, row}, {2, complexValue}}, "volumeMini"},
      {"debitRupture as text", {{2, text}}, "debitRupture"},
      {"debitMaxi complex", {{0, complexValue}, {3, row}}, "debitMaxi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LeakBench bench;
    for (const auto& [index, make] : c.refused) bench.block.setDialogParameter(index, make());
    bench.block.setWorkWidths();
    bench.block.start();
    try {
      bench.block.initialise();
      ADD_FAILURE() << "initialise accepted a refused parameter";
    } catch (const sim::LibraryError& e) {
      const std::string expected = std::string("Chart Runtime Error (chart): Error evaluating data '") + c.named +
                                   "' in the parent workspace.\nData '" + c.named + "' must be a real 1x1";
      EXPECT_THAT(e.what(), StartsWith(expected));
    }
  }
}

// Parameters read before a refused one keep their new values: debitMaxi and debitMini (read first)
// change the next window's slope, debitRupture (read last) keeps its old break threshold.
TEST(LeakBlock, ParametersBeforeTheRefusedOneAreTakenUp) {
  LeakBench bench;
  bench.ready();
  bench.step({0, 0, 0, 0});
  bench.block.setDialogParameter(0, Array::doubleScalar(550));   // debitMaxi
  bench.block.setDialogParameter(1, Array::doubleScalar(100));   // debitMini
  bench.block.setDialogParameter(2, Array::doubleScalar(9000));  // debitRupture
  bench.block.setDialogParameter(3, row());                      // volumeMaxi
  EXPECT_THROW(bench.block.processParameters(), sim::LibraryError);
  bench.step({2500, 2500, 1, 0});
  bench.step({2500, 2500, 2, 0});
  EXPECT_EQ(bench.local("a"), 1.0) << "(500 - 50) / (550 - 100)";
  bench.step({2500, 2500, 3, 0});
  EXPECT_EQ(bench.active(), "DebitStable+FuiteDetectee+BrasOuvert") << "2500 is a break under the old 2000";
}

TEST(LeakBlock, LogicalParameterIsTakenAsDouble) {
  LeakBench bench;
  bench.block.setDialogParameter(1, Array::scalar(ArrayClass::Logical, 1));
  bench.ready();
  bench.steady(100, 3, 0);
  EXPECT_EQ(bench.local("a"), 450.0 / 999.0);
}

TEST(LeakBlock, ChangingParametersMidWindowLeavesTheLineAlone) {
  LeakBench bench;
  bench.ready();
  double temps = bench.steady(100, 3, 0);
  ASSERT_EQ(bench.active(), "DebitStable+ModeDetection+BrasFerme");
  bench.tune({.debitMaxi = 200, .debitMini = 100, .debitRupture = 2000, .volumeMaxi = 500, .volumeMini = 50});
  bench.block.processParameters();
  temps = bench.steady(100, 5, temps);
  EXPECT_EQ(bench.local("a"), 0.5);
  EXPECT_EQ(bench.local("b"), 0);
  EXPECT_EQ(bench.active(), "DebitStable+ModeDetection+BrasFerme");
  // debitRupture is read by its guard directly: it takes effect at the next step.
  bench.tune({.debitMaxi = 200, .debitMini = 100, .debitRupture = 99, .volumeMaxi = 500, .volumeMini = 50});
  bench.block.processParameters();
  bench.step({100, 100, temps, 0});
  EXPECT_EQ(bench.active(), "DebitStable+FuiteDetectee+BrasOuvert");
}

TEST(LeakBlock, RestoredWindowCarriesOnWithItsStartAndLine) {
  LeakBench first;
  first.ready();
  double temps = first.steady(100, 500, 0);
  const auto saved = first.block.saveState();
  const double tempsInitial = first.local("tempsInitial");
  ASSERT_EQ(tempsInitial, 2);
  first.steady(100, 1400, temps);

  // Another tuning in the restored block: the window keeps the saved line until it ends.
  LeakBench second({.debitMaxi = 200, .debitMini = 100, .debitRupture = 2000, .volumeMaxi = 5000, .volumeMini = 50});
  second.ready();
  second.block.restoreState(*saved);
  EXPECT_EQ(second.takeEcho(), "");
  EXPECT_EQ(second.block.testPoint("Chart/Tarvik.detectionFuite.ModeDetection"), 0) << "flags wait for the next step";
  EXPECT_EQ(second.local("a"), 0.5);
  EXPECT_EQ(second.local("b"), 0);
  second.steady(100, 1400, temps);
  EXPECT_EQ(second.local("tempsInitial"), tempsInitial);
  for (std::size_t port = 1; port <= 6; ++port) EXPECT_EQ(second.out(port), first.out(port)) << "port " << port;
  EXPECT_EQ(second.active(), first.active());
  EXPECT_EQ(second.active(), "DebitStable+FuiteDetectee+RearmementEnCours") << "leak at 1840, rearmement reads 0";
  EXPECT_EQ(second.out(kVolumeCourant), 51);
  EXPECT_EQ(second.takeEcho(), "") << "no echo for a restored BrasFerme";
}

TEST(LeakBlock, StateSavedBeforeTheFirstStepEntersAfresh) {
  LeakBench bench;
  bench.ready();
  const auto blank = bench.block.saveState();
  bench.steady(100, 10, 0);
  bench.takeEcho();
  bench.block.restoreState(*blank);
  bench.step({100, 100, 10, 0});
  EXPECT_EQ(bench.active(), "DebitNul+ModeRepos+BrasFerme");
  EXPECT_EQ(bench.takeEcho(), "switchOn =\n1\n");
}

// A restored state with one byte or datum replaced.
Array::Ptr edited(const Array& state, std::size_t entry, Array::Ptr value) {
  auto copy = state.duplicate();
  copy->setCell(entry, std::move(value));
  return copy;
}

TEST(LeakBlock, RestoredCodeOutOfRangeStopsOnlyItsSubChart) {
  LeakBench bench;
  bench.ready();
  double temps = bench.steady(100, 10, 0);
  const auto state = bench.block.saveState();
  bench.block.restoreState(*edited(*state, 15, Array::scalar(ArrayClass::UInt8, 4)));  // is_detectionFuite
  const double tempsFuite = bench.out(kTempsFuite);
  temps = bench.steady(100, 3, temps);
  bench.step({3000, 3000, temps++, 0});
  EXPECT_EQ(bench.active(), "DebitStable+BrasFerme") << "no break: detectionFuite has no active child";
  EXPECT_EQ(bench.out(kTempsFuite), tempsFuite);
  EXPECT_EQ(bench.out(kSwitchOn), 1);
  EXPECT_EQ(bench.out(kDebitSortant), 3000) << "detectionDebit carried on";
  const auto after = bench.block.saveState();
  EXPECT_EQ(after->cell(15)->numberAt(0), 0) << "the code is set to 0";
  EXPECT_EQ(after->cell(11)->numberAt(0), 1) << "the sub-chart itself stays active";
  EXPECT_TRUE(bench.observer.inconsistencies().empty());
}

TEST(LeakBlock, RestoredFlagsOtherThanZeroOrOneSatisfyNoGuard) {
  LeakBench bench;
  bench.ready();
  double temps = bench.steady(100, 10, 0);
  const auto state = bench.block.saveState();
  auto odd = edited(*state, 2, Array::doubleScalar(0.5));  // debitStable
  odd->setCell(3, Array::doubleScalar(std::nan("")));      // switchOn
  bench.block.restoreState(*odd);
  bench.step({100, 150, temps++, 0});  // out of the band: transition 0 writes debitStable 0 again
  EXPECT_EQ(bench.active(), "DebitInstable+ModeRepos+BrasFerme");
  bench.block.restoreState(*odd);
  bench.step({100, 100, temps++, 0});
  EXPECT_EQ(bench.active(), "DebitStable+ModeDetection+BrasFerme") << "0.5 neither starts nor ends a window";
}

TEST(LeakBlock, RestoreRefusesACellOfTheWrongClassAndKeepsTheBlock) {
  LeakBench bench;
  bench.ready();
  bench.steady(100, 10, 0);
  const auto before = bench.block.saveState();
  try {
    bench.block.restoreState(*edited(*before, 5, Array::doubleScalar(3)));  // volumeCourant is uint16
    ADD_FAILURE() << "a double volumeCourant was accepted";
  } catch (const sim::LibraryError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Saved state entry 6 ('volumeCourant')"));
  }
  const auto after = bench.block.saveState();
  for (std::size_t i = 0; i < 17; ++i) EXPECT_EQ(after->cell(i)->numberAt(0), before->cell(i)->numberAt(0)) << i;
}

}  // namespace
}  // namespace tarvik::leak
