// Tests of saved state and its descriptions through a loaded valve library: the info and its
// decoded descriptor, the cells, restoring (whole or not at all), and the test points after it.
#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/valve_bench.h"

namespace tarvik::chart {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::ValveBench;

// Takes the first number of every cell as a double, so uint8 and double cells compare alike.
std::vector<double> cellValues(const Array& state) {
  std::vector<double> values;
  for (std::size_t i = 0; i < state.numel(); ++i) values.push_back(state.cell(i)->numberAt(0));
  return values;
}

// Steps chart 1 through (BP, finCourseBas, finCourseHaut) rows.
void drive(sim::SimBlock& block, const std::vector<std::array<double, 3>>& rows) {
  // Every row is one step: ports 0 to 2 are set first, then the block steps once.
  for (const auto& row : rows) {
    for (std::size_t port = 0; port < 3; ++port) block.setInput(port, row[port]);
    block.step();
  }
}

// The info must list the six entries of sequencingChartDefinition in order, under the bench's
// model name. All six cells read 0: the outputs are at their initial values and isActive_ is 0, so
// the ready block has not stepped yet.
TEST(SavedState, InfoNamesEveryCellFromTheDecodedDescriptor) {
  ValveBench bench;
  sim::SimBlock& block = bench.readyBlock(1);
  const auto state = block.saveState();
  const Array* info = bench.library.host().savedStateInfo(block.block().handle);
  ASSERT_NE(info, nullptr);
  EXPECT_THAT(info->fieldNames(), ElementsAre("chartChecksum", "varInfo"));
  EXPECT_EQ(info->field(0, "chartChecksum")->cols(), 4u);
  const Array* vars = info->field(0, "varInfo");
  ASSERT_EQ(vars->numel(), 6u);
  const std::tuple<double, double, std::string> expected[] = {{1, 62, "commandeVentouse"},
                                                              {1, 63, "moteur"},
                                                              {8, 0, "is_active_c1_tarvik_RearmementDeclenchement2"},
                                                              {9, 0, "is_c1_tarvik_RearmementDeclenchement2"},
                                                              {9, 13, "is_Ouverture"},
                                                              {9, 17, "is_fermeture"}};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(vars->field(i, "type")->numberAt(0), std::get<0>(expected[i]));
    EXPECT_EQ(vars->field(i, "srcId")->numberAt(0), std::get<1>(expected[i]));
    EXPECT_EQ(vars->field(i, "name")->text(), std::get<2>(expected[i]));
    EXPECT_TRUE(vars->field(i, "auxInfo")->isEmpty());
  }
  ASSERT_EQ(state->numel(), 6u);
  // The cell classes come from the ArrayClass in each savedState entry: moteur is double and
  // is_active is uint8.
  EXPECT_TRUE(state->cell(1)->isClass(ArrayClass::Double));
  EXPECT_TRUE(state->cell(2)->isClass(ArrayClass::UInt8));
  EXPECT_THAT(cellValues(*state), ElementsAre(0, 0, 0, 0, 0, 0));
}

// The three rows enter vanneFermee (moteur -1), start Ouverture.AttenteConfirmation on BP 0, then
// reach DeclenchementF on BP 1 (commandeVentouse -1). That gives cells -1, -1, 1, code 1 for
// Ouverture, code 2 for the substate and 0 for is_fermeture.
TEST(SavedState, TakenInDeclenchementFHoldsItsBytesAndOutputs) {
  ValveBench bench;
  sim::SimBlock& block = bench.readyBlock(1);
  drive(block, {{1, 0, 0}, {0, 0, 0}, {1, 0, 0}});
  const auto state = block.saveState();
  EXPECT_THAT(cellValues(*state), ElementsAre(-1, -1, 1, 1, 2, 0));

  // The state is restored into a separate bench. finCourseBas at 1 then ends Ouverture from
  // DeclenchementF, whose exit writes commandeVentouse 1, and vanneOuverte becomes active.
  ValveBench later;
  sim::SimBlock& restored = later.readyBlock(1);
  restored.restoreState(*state);
  // Discards any earlier echo so that only the next step's lines are compared.
  later.takeEcho();
  drive(restored, {{1, 1, 0}});
  EXPECT_EQ(restored.output(1), 1.0);
  EXPECT_EQ(later.takeEcho(), "commandeVentouse =\n1\n");
  EXPECT_EQ(restored.testPoint("Chart/vanneOuverte"), 1);
}

// The run after the save goes to vanneOuverte, starts closing, reaches DeclenchementO and then
// vanneFermee. After a restore on the same block, it must repeat with the same outputs, state
// flags and echo.
TEST(SavedState, SaveRunRestoreRunGivesIdenticalOutputs) {
  const std::vector<std::array<double, 3>> before = {{1, 0, 0}, {0, 0, 0}, {1, 0, 0}};
  const std::vector<std::array<double, 3>> after = {{1, 1, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
  ValveBench bench;
  sim::SimBlock& block = bench.readyBlock(1);
  drive(block, before);
  const auto saved = block.saveState();
  auto run = [&] {
    std::vector<double> outputs;
    for (const auto& row : after) {
      drive(block, {row});
      outputs.push_back(block.output(1));
      outputs.push_back(block.output(2));
      // The eight observer flags, indexed by the chart's State numbers.
      for (int state = 0; state < 8; ++state)
        outputs.push_back(bench.observer.recordFor(block.block())->active[static_cast<std::size_t>(state)]);
    }
    return outputs;
  };
  bench.takeEcho();
  const auto first = run();
  const std::string firstEcho = bench.takeEcho();
  block.restoreState(*saved);
  const auto second = run();
  EXPECT_EQ(first, second);
  EXPECT_EQ(firstEcho, bench.takeEcho());
  // The last step echoes moteur -1 twice: once from DeclenchementO's exit and once from
  // vanneFermee's entry.
  EXPECT_THAT(firstEcho, HasSubstr("moteur =\n-1\nmoteur =\n-1\n"));
}

// The state is saved before any step, with isActive_ still 0. After restoring it, the next step
// re-enters FinCourseHaut, echoing only its sensor, even though the angle of -100 had led to
// Intermediaire.
TEST(SavedState, RestoreBeforeTheFirstStepEntersAfresh) {
  ValveBench bench;
  sim::SimBlock& block = bench.readyBlock(2);
  const auto fresh = block.saveState();
  block.setInput(0, -100);
  block.step();
  block.step();
  EXPECT_EQ(block.testPoint("Chart/Intermediaire"), 1);
  block.restoreState(*fresh);
  bench.takeEcho();
  block.step();
  EXPECT_EQ(bench.takeEcho(), "capteurFinCourseHaut =\n1\n");
  EXPECT_EQ(block.testPoint("Chart/FinCourseHaut"), 1);
  EXPECT_EQ(block.testPoint("Chart/Intermediaire"), 0);
}

// After a restore, the test points keep the flags of the last step while the observer follows the
// restored bytes at once. A NaN step takes no transition, so only the recomputation of the flags
// changes the test points.
TEST(SavedState, TestPointsShowTheOldStatesUntilTheNextStep) {
  ValveBench bench;
  sim::SimBlock& block = bench.readyBlock(2);
  block.setInput(0, -45);
  block.step();
  block.step();  // Intermediaire
  const auto between = block.saveState();
  block.setInput(0, -90);
  block.step();  // FinCourseBas
  block.restoreState(*between);
  EXPECT_EQ(block.testPoint("Chart/FinCourseBas"), 1);
  EXPECT_EQ(block.testPoint("Chart/Intermediaire"), 0);
  EXPECT_TRUE(bench.observer.recordFor(block.block())->active[2]) << "the observer is redrawn at once";
  block.setInput(0, std::nan(""));
  block.step();  // no transition: only the recomputation changes the flags
  EXPECT_EQ(block.testPoint("Chart/FinCourseBas"), 0);
  EXPECT_EQ(block.testPoint("Chart/Intermediaire"), 1);
}

// Each case spoils one cell: the wrong class for cells 1 and 3, a 1x2 array for cell 5 and a
// complex value for cell 0. The error must name the entry counted from 1 together with its name.
TEST(SavedState, RefusedCellNamesItsEntryAndAppliesNothing) {
  struct Case {
    std::size_t cell;
    Array::Ptr (*make)();
    const char* named;
  };
  const Case cases[] = {
      {1, [] { return Array::scalar(ArrayClass::UInt8, 1); }, "entry 2 ('moteur')"},
      {3, [] { return Array::doubleScalar(1); }, "entry 4 ('is_c1_tarvik_RearmementDeclenchement2')"},
      {5, [] { return Array::numeric(ArrayClass::UInt8, 1, 2); }, "entry 6 ('is_fermeture')"},
      {0,
       [] {
         auto a = Array::doubleScalar(1);
         a->makeComplex();
         return a;
       },
       "entry 1 ('commandeVentouse')"},
  };
  for (const auto& c : cases) {
    ValveBench bench;
    sim::SimBlock& block = bench.readyBlock(1);
    drive(block, {{1, 0, 0}, {0, 0, 0}, {1, 0, 0}});
    auto state = block.saveState();
    const auto before = cellValues(*state);
    auto bad = Array::cellColumn(6);
    // The other cells are valid zeros of their class. If a refused restore applied anything, the
    // bytes would drop to 0, which the check after the catch would show.
    for (std::size_t i = 0; i < 6; ++i) bad->setCell(i, Array::scalar(state->cell(i)->arrayClass(), 0));
    bad->setCell(c.cell, c.make());
    try {
      block.restoreState(*bad);
      ADD_FAILURE() << "cell " << c.cell << " was accepted";
    } catch (const sim::LibraryError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.named));
    }
    EXPECT_EQ(cellValues(*block.saveState()), before) << "cell " << c.cell;
    // The chart is still in Ouverture.DeclenchementF, so finCourseBas at 1 ends the movement and
    // writes commandeVentouse 1.
    drive(block, {{1, 1, 0}});  // no restore is pending: the chart carries on from DeclenchementF
    EXPECT_EQ(block.output(1), 1.0);
  }
}

// Chart 2 saves four entries, so a three-cell array is refused with a message giving that count.
TEST(SavedState, TooFewCellsAreRefused) {
  ValveBench bench;
  sim::SimBlock& block = bench.readyBlock(2);
  auto shortState = Array::cellColumn(3);
  // The inner catch checks the message and rethrows, so EXPECT_THROW still checks the exception
  // type.
  EXPECT_THROW(
      try { block.restoreState(*shortState); } catch (const sim::LibraryError& e) {
        EXPECT_THAT(e.what(), HasSubstr("at least 4 cells"));
        throw;
      },
      sim::LibraryError);
}

// After the host is made to refuse, saving and restoring each fail, and the message names the
// conversion that failed. The state was saved before the refusal so that the restore has valid
// input.
TEST(SavedState, FailedConversionsEndWithTheirTexts) {
  ValveBench bench;
  sim::SimBlock& block = bench.readyBlock(1);
  const auto state = block.saveState();
  bench.library.host().refuse("sfprivate", "no");
  EXPECT_THROW(
      try { block.saveState(); } catch (const sim::LibraryError& e) {
        EXPECT_STREQ(e.what(), "Chart Internal Error: \nError calling 'chart_simctx_raw2high'.\n");
        throw;
      },
      sim::LibraryError);
  EXPECT_THROW(
      try { block.restoreState(*state); } catch (const sim::LibraryError& e) {
        EXPECT_STREQ(e.what(), "Chart Internal Error: \nError calling 'chart_simctx_high2raw'.\n");
        throw;
      },
      sim::LibraryError);
}

// There is one test point per chart state, in State order, all of type uint8_T on port 0.
TEST(TestPoints, RegisteredInStateOrderWithTheirPaths) {
  ValveBench bench;
  sim::SimBlock& block = bench.readyBlock(1);
  const TestPointMap* map = bench.library.host().testPoints(block.block());
  ASSERT_NE(map, nullptr);
  std::vector<std::string> paths;
  for (const auto& entry : map->entries) {
    paths.push_back(entry.blockPath);
    EXPECT_EQ(entry.dataType, "uint8_T");
    EXPECT_EQ(entry.port, 0);
    // Everything after the last '/' or '.' must be the signal name, so
    // "Chart/Ouverture.DeclenchementF" gives "DeclenchementF".
    EXPECT_EQ(entry.blockPath.substr(entry.blockPath.find_last_of("/.") + 1), entry.signalName);
  }
  EXPECT_THAT(paths,
              ElementsAre("Chart/Ouverture", "Chart/Ouverture.AttenteConfirmation", "Chart/Ouverture.DeclenchementF",
                          "Chart/fermeture", "Chart/fermeture.AttenteConfirmation", "Chart/fermeture.DeclenchementO",
                          "Chart/vanneFermee", "Chart/vanneOuverte"));
}

}  // namespace
}  // namespace tarvik::chart
