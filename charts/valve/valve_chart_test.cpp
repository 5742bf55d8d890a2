// Tests of the two valve charts' behaviour, step by step: outputs, active states and echo lines.
#include <cmath>
#include <limits>
#include <span>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/valve_bench.h"

namespace tarvik::valve {
namespace {

using testing::ValveBench;

// Every comparison with NaN is false, so a NaN input satisfies no guard.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Listed in State order, which is the order in which the test points are registered.
const char* const kSequencingStates[] = {"Chart/Ouverture",
                                         "Chart/Ouverture.AttenteConfirmation",
                                         "Chart/Ouverture.DeclenchementF",
                                         "Chart/fermeture",
                                         "Chart/fermeture.AttenteConfirmation",
                                         "Chart/fermeture.DeclenchementO",
                                         "Chart/vanneFermee",
                                         "Chart/vanneOuverte"};

// The active states by their test points, joined with "+".
std::string activeStates(const sim::SimBlock& block, std::span<const char* const> paths) {
  std::string active;
  for (const char* path : paths) {
    // Cuts the six characters of "Chart/" and joins the names in list order, giving for example
    // "Ouverture+Ouverture.AttenteConfirmation".
    if (block.testPoint(path) == 1) active += (active.empty() ? "" : "+") + std::string(path).substr(6);
  }
  return active;
}

// One step: the three inputs, then the outputs, active states and echo expected after it.
struct SequencingStep {
  double bp, finCourseBas, finCourseHaut;
  double commandeVentouse, moteur;
  const char* active;
  const char* echo;
};

// chartStepsBefore only shifts the step numbers shown in failure messages.
void runSequence(int chartStepsBefore, const std::vector<SequencingStep>& steps, ValveBench& bench,
                 sim::SimBlock& block) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto& s = steps[i];
    block.setInput(0, s.bp);
    block.setInput(1, s.finCourseBas);
    block.setInput(2, s.finCourseHaut);
    block.step();
    const std::string where = "step " + std::to_string(chartStepsBefore + static_cast<int>(i) + 1);
    EXPECT_EQ(block.output(1), s.commandeVentouse) << where;
    EXPECT_EQ(block.output(2), s.moteur) << where;
    EXPECT_EQ(activeStates(block, kSequencingStates), s.active) << where;
    // Taking the echo on every step ties each echoed line to the step that wrote it.
    EXPECT_EQ(bench.takeEcho(), s.echo) << where;
  }
}

// Seven steps take all nine transitions: the chart's default, each start with its default into
// AttenteConfirmation, both confirmations and both ends. Before the first step, both outputs hold
// their initial 0.
TEST(SequencingChart, FullCycleOneChangePerStep) {
  for (const char* model : {testing::kModel2, testing::kModel}) {
    ValveBench bench(model);
    sim::SimBlock& block = bench.readyBlock(1);
    EXPECT_EQ(block.output(1), 0.0);
    EXPECT_EQ(block.output(2), 0.0);
    runSequence(0,
                {
                    {1, 0, 0, 0, -1, "vanneFermee", "moteur =\n-1\n"},
                    {0, 0, 0, 0, -1, "Ouverture+Ouverture.AttenteConfirmation", ""},
                    {1, 0, 0, -1, -1, "Ouverture+Ouverture.DeclenchementF", "commandeVentouse =\n-1\n"},
                    {1, 1, 0, 1, -1, "vanneOuverte", "commandeVentouse =\n1\n"},
                    {0, 1, 0, 1, -1, "fermeture+fermeture.AttenteConfirmation", ""},
                    {1, 1, 0, 1, 1, "fermeture+fermeture.DeclenchementO", "moteur =\n1\n"},
                    {1, 1, 1, 1, -1, "vanneFermee", "moteur =\n-1\nmoteur =\n-1\n"},
                },
                bench, block);
    const sim::ChartRecord* record = bench.observer.recordFor(block.block());
    // A zero count means no state was left unentered and, on the next line, no transition was left
    // untaken.
    EXPECT_EQ(std::count(record->entered.begin(), record->entered.end(), 0), 0) << "every state entered";
    EXPECT_EQ(std::count(record->taken.begin(), record->taken.end(), 0), 0) << "every transition taken";
    EXPECT_TRUE(bench.observer.inconsistencies().empty());
  }
}

TEST(SequencingChart, GuardsThatDoNotHold) {
  ValveBench bench;
  sim::SimBlock& block = bench.readyBlock(1);
  runSequence(0,
              {
                  // BP held at 1 with the high switch made: the chart stays closed.
                  {1, 0, 1, 0, -1, "vanneFermee", "moteur =\n-1\n"},
                  {1, 0, 1, 0, -1, "vanneFermee", ""},
                  // BP at 0.5 and NaN satisfy no equality.
                  {0.5, 0, 0, 0, -1, "vanneFermee", ""},
                  {kNaN, 0, 0, 0, -1, "vanneFermee", ""},
                  {0, 0, 0, 0, -1, "Ouverture+Ouverture.AttenteConfirmation", ""},
                  {0.5, 0, 0, 0, -1, "Ouverture+Ouverture.AttenteConfirmation", ""},
                  {kNaN, kNaN, kNaN, 0, -1, "Ouverture+Ouverture.AttenteConfirmation", ""},
                  // Transition 1 wins over transition 8: commandeVentouse is not written.
                  {1, 1, 0, 0, -1, "vanneOuverte", ""},
                  // BP already 0 on arrival would start closing at the next step.
                  {0, 1, 0, 0, -1, "fermeture+fermeture.AttenteConfirmation", ""},
                  {0.5, 0, 0, 0, -1, "fermeture+fermeture.AttenteConfirmation", ""},
                  // Straight out of AttenteConfirmation: moteur written once, by vanneFermee's entry.
                  {0, 0, 1, 0, -1, "vanneFermee", "moteur =\n-1\n"},
              },
              bench, block);
}

// A restored state byte: (cell, code) given, with the chart's own bytes as a cycle left them.
TEST(SequencingChart, RestoredCodesThatAreNotStatesAreCleared) {
  struct Case {
    std::size_t cell;
    double code;
    const char* active;
  };
  const Case cases[] = {
      // The top-level byte: no top-level state for good; is_Ouverture still holds 1, and the
      // flags are rebuilt from each byte on its own.
      {3, 9, "Ouverture.AttenteConfirmation"},
      {4, 7, "Ouverture"},  // is_Ouverture inside Ouverture
  };
  // Steps 1 and 2 reach Ouverture.AttenteConfirmation. After one byte is changed and restored, a
  // step with BP 1 would otherwise enter DeclenchementF.
  for (const auto& c : cases) {
    ValveBench bench;
    sim::SimBlock& block = bench.readyBlock(1);
    block.step();
    block.setInput(0, 0);
    block.step();  // Ouverture.AttenteConfirmation
    auto state = block.saveState();
    auto edited = state->duplicate();
    edited->setCell(c.cell, chart::Array::scalar(chart::ArrayClass::UInt8, c.code));
    block.restoreState(*edited);
    bench.takeEcho();
    block.setInput(0, 1);
    block.step();
    EXPECT_EQ(activeStates(block, kSequencingStates), c.active) << c.cell;
    const auto after = block.saveState();
    // The changed byte has been cleared to 0 by the step's default case.
    EXPECT_EQ(after->cell(c.cell)->numberAt(0), 0.0) << c.cell;
    EXPECT_EQ(after->cell(2)->numberAt(0), 1.0) << "the chart stays active";
    // BP at 0 and then 1 would start or confirm a movement in any valid state, but here it changes
    // nothing and echoes nothing.
    for (double bp : {0.0, 1.0}) {
      block.setInput(0, bp);
      block.step();
    }
    EXPECT_EQ(activeStates(block, kSequencingStates), c.active) << "nothing happens at later steps";
    EXPECT_EQ(bench.takeEcho(), "");
    EXPECT_EQ(block.output(1), 0.0);
  }
}

struct LimitCase {
  // Makes gtest print the case name instead of the bytes of the struct.
  friend void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }
  const char* name;
  std::vector<double> angles;
  std::vector<const char*> states;                 // after each step
  std::vector<std::pair<double, double>> outputs;  // (capteurFinCourseBas, capteurFinCourseHaut)
};

class LimitSwitchChart : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LimitSwitchChart, FollowsTheAngle) {
  static const char* const paths[] = {"Chart/FinCourseBas", "Chart/FinCourseHaut", "Chart/Intermediaire"};
  const LimitCase& c = GetParam();
  ValveBench bench;
  sim::SimBlock& block = bench.readyBlock(2);
  // Each angle drives one step, and the states and both sensors are checked after every step.
  for (std::size_t i = 0; i < c.angles.size(); ++i) {
    block.setInput(0, c.angles[i]);
    block.step();
    EXPECT_EQ(activeStates(block, paths), c.states[i]) << "step " << i + 1;
    EXPECT_EQ(block.output(1), c.outputs[i].first) << "step " << i + 1;
    EXPECT_EQ(block.output(2), c.outputs[i].second) << "step " << i + 1;
  }
}

// In MinusNinetyKeepsAndEntersLow, the entry step gives FinCourseHaut, then -90 < 0 leads to
// Intermediaire, -90 <= -90 to FinCourseBas, -89.5 > -90 back to Intermediaire, and -90 to
// FinCourseBas again.
INSTANTIATE_TEST_SUITE_P(
    Steps, LimitSwitchChart,
    ::testing::Values(LimitCase{"LowFromTheStart",
                                {-100, -100, -100},
                                {"FinCourseHaut", "Intermediaire", "FinCourseBas"},
                                {{0, 1}, {0, 0}, {1, 0}}},
                      LimitCase{"ZeroKeepsAndEntersHigh",
                                {0, 0, -45, 0},
                                {"FinCourseHaut", "FinCourseHaut", "Intermediaire", "FinCourseHaut"},
                                {{0, 1}, {0, 1}, {0, 0}, {0, 1}}},
                      LimitCase{"MinusNinetyKeepsAndEntersLow",
                                {-90, -90, -90, -89.5, -90},
                                {"FinCourseHaut", "Intermediaire", "FinCourseBas", "Intermediaire", "FinCourseBas"},
                                {{0, 1}, {0, 0}, {1, 0}, {0, 0}, {1, 0}}},
                      LimitCase{"HalfwayStays",
                                {-45, -45, -45},
                                {"FinCourseHaut", "Intermediaire", "Intermediaire"},
                                {{0, 1}, {0, 0}, {0, 0}}},
                      LimitCase{"NaNMovesNothing",
                                {kNaN, kNaN, -45, kNaN, -90, kNaN},
                                {"FinCourseHaut", "FinCourseHaut", "Intermediaire", "Intermediaire", "FinCourseBas",
                                 "FinCourseBas"},
                                {{0, 1}, {0, 1}, {0, 0}, {0, 0}, {1, 0}, {1, 0}}}),
    [](const ::testing::TestParamInfo<LimitCase>& paramInfo) { return paramInfo.param.name; });

// The echo traces the entry (Haut 1), leaving Haut on -100 (Haut 0), reaching Bas (Bas 1), leaving
// Bas on 0 (Bas 0) and reaching Haut on 0 (Haut 1). Each sensor is written once per change.
TEST(LimitSwitchChartEcho, EachAssignmentIsEchoedOnce) {
  ValveBench bench;
  sim::SimBlock& block = bench.readyBlock(2);
  for (double angle : {-100.0, -100.0, -100.0, 0.0, 0.0}) {
    block.setInput(0, angle);
    block.step();
  }
  EXPECT_EQ(bench.takeEcho(),
            "capteurFinCourseHaut =\n1\ncapteurFinCourseHaut =\n0\ncapteurFinCourseBas =\n1\n"
            "capteurFinCourseBas =\n0\ncapteurFinCourseHaut =\n1\n");
}

}  // namespace
}  // namespace tarvik::valve
