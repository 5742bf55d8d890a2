// Each acting step reaches its model on the board, at time 0 before any image runs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "scenario/scenario_parser.h"
#include "scenario_engine.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::runner {
namespace {

struct NoteRecorder final : board::BoardObserver {
  void note(std::string_view what, board::Nanoseconds /*at*/) override { notes.emplace_back(what); }
  bool saw(std::string_view text) const {
    for (const auto& n : notes) {
      if (n.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> notes;
};

struct StepCase {
  const char* steps;
  std::function<bool(board::VirtualBoard&, const NoteRecorder&)> reached;
};

TEST(StepActions, EachStepReachesItsModel) {
  const StepCase cases[] = {
      {"set SW1 0", [](auto& b, auto&) { return !b.pins.level(board::Wire::SW1); }},
      {"set Pin_7 1", [](auto& b, auto&) { return b.pins.level(board::Wire::Pin_7); }},
      {"press BP1", [](auto& b, auto&) { return !b.pins.level(board::Wire::BP1); }},
      {"set BP2 0\nrelease BP2", [](auto& b, auto&) { return b.pins.level(board::Wire::BP2); }},
      {"set lm335 -10.5", [](auto& b, auto&) { return b.analog.lm335.celsius() == -10.5; }},
      {"set battery 4.2", [](auto& b, auto&) { return b.analog.battery.volts() == 4.2; }},
      {"set adc ADC_SAR_1 512", [](auto& b, auto&) { return b.analog.adcSar1.forcedCount() == 512; }},
      {"set adc ADC_SAR_BAT 7\nset adc ADC_SAR_BAT auto",
       [](auto& b, auto&) { return !b.analog.adcSarBat.forcedCount() && !b.analog.adcSar1.forcedCount(); }},
      {"set ds1621 21.5", [](auto& b, auto&) { return b.i2c.ds1621.celsius() == 21.5; }},
      {"ds1621 absent", [](auto&, auto& n) { return n.saw("ds1621 absent"); }},
      {"ds1621 nack 2", [](auto&, auto& n) { return n.saw("does not acknowledge byte 2"); }},
      {"ds1621 stuck", [](auto&, auto& n) { return n.saw("conversion stuck"); }},
      {"ds1621 stuck\nds1621 absent\nds1621 present",
       [](auto&, auto& n) { return n.saw("ds1621 present") && n.saw("conversions complete again"); }},
      {"lcd stuck-busy on", [](auto& b, auto&) { return b.lcd.model.stuckBusy(); }},
      {"lcd stuck-busy on\nlcd stuck-busy off", [](auto& b, auto&) { return !b.lcd.model.stuckBusy(); }},
      {"i2c held-low on", [](auto& b, auto&) { return b.i2c.master.busHeldLow(); }},
      {"send \"abc\"", [](auto& b, auto&) { return b.uart.model.rxArriving() == 3; }},
      {"send-error", [](auto& b, auto&) { return b.uart.model.rxArriving() == 1; }},
  };
  for (const auto& c : cases) {
    board::ScopedBoard board;
    SerialCapture capture;
    NoteRecorder notes;
    board->observers.attach(&notes);
    const board::HostVariableMemory memory;
    ScenarioEngine engine(*board, capture, {}, memory);
    engine.start(parseScenario(c.steps, "s.scn"));
    EXPECT_TRUE(engine.finished()) << c.steps;
    EXPECT_FALSE(engine.failure()) << engine.failure().value_or("");
    EXPECT_EQ(board->now(), 0) << c.steps;
    EXPECT_TRUE(c.reached(*board, notes)) << c.steps;
  }
}

// Someone at the board (a key of the view) acts through the same steps, but what cannot be done
// is refused and the run goes on: no failure, no stop.
TEST(StepActions, ActingForSomeoneAtTheBoardRefusesWhatCannotBeDoneAndGoesOn) {
  board::ScopedBoard board;
  SerialCapture capture;
  const board::HostVariableMemory memory;
  ScenarioEngine engine(*board, capture, {}, memory);
  const auto step = [](const char* line) { return parseScenario(line, "key").at(0); };

  std::vector<std::string> logged;
  engine.onLog([&logged](const Step& logStep, board::Nanoseconds /*at*/, const std::string& shown) {
    logged.push_back(logStep.origin.source + ": " + shown);
  });

  EXPECT_EQ(engine.act(step("press SW1")), std::nullopt);
  EXPECT_FALSE(board->pins.level(board::Wire::SW1));
  EXPECT_EQ(engine.act(step("ds1621 absent")), std::nullopt);
  // Logging acts at once too.
  EXPECT_EQ(engine.act(step("log pins")), std::nullopt);
  EXPECT_EQ(logged, std::vector<std::string>{"log pins: SW1 0, Pin_7 0, BP1 1, BP2 1, alim 0, "
                                             "CommandeDeclenchement 0, LED2 0, LED3 0"});

  const struct {
    Step step;
    const char* mentions;
  } refused[] = {
      // Steps that wait or check belong to a scenario.
      {step("wait 1s"), "only a step that acts on the board at once"},
      {step("press SW1 for 1s"), "only a step that acts on the board at once"},
      {step("expect pin LED2 1"), "only a step that acts on the board at once"},
      {step("wait-var n > 1"), "only a step that acts on the board at once"},
      {step("serial-mark"), "only a step that acts on the board at once"},
      // A name the image does not have, which no check before the run has seen.
      {step("log var n"), "log var n: key:1: the image has no variable 'n' (it has: none)"},
      // A value no parser lets through, refused by the model itself.
      {Step{{"key", "set ds1621 nan"}, SetSensor{Sensor::Ds1621, std::nan("")}}, "set ds1621 nan: "},
  };
  for (const auto& r : refused) {
    const auto reason = engine.act(r.step);
    ASSERT_TRUE(reason) << r.mentions;
    EXPECT_NE(reason->find(r.mentions), std::string::npos) << *reason;
  }
  EXPECT_FALSE(engine.failure());
  EXPECT_FALSE(board->context().stopRequested());
  EXPECT_EQ(board->i2c.ds1621.celsius(), 25.0);
}

}  // namespace
}  // namespace tarvik::runner
