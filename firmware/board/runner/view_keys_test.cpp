// The keys: each builds scenario lines from the board's state, and those lines, read by the
// scenario parser and applied as a scenario step would be, do what the legend says.
#include "live/view_keys.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "runner/scenario_engine.h"
#include "runner/variable_memory.h"
#include "scenario/scenario_parser.h"

namespace tarvik::board::live {
namespace {

class ViewKeysTest : public ::testing::Test {
 protected:
  // Applies a scenario line now, as the runner does for a key.
  void apply(std::string_view line) {
    const runner::Scenario steps = runner::parseScenario(line, "key");
    ASSERT_EQ(steps.size(), 1u) << line;
    engine.applyNow(steps.front());
    ASSERT_FALSE(engine.failure()) << *engine.failure();
  }

  // Presses `key` on the board as it is now; returns the lines it applied.
  std::vector<std::string> press(char key) {
    const std::optional<KeyEffect> effect = keyEffect(key, readFacts(*board));
    EXPECT_TRUE(effect) << key;
    if (!effect) {
      return {};
    }
    for (const std::string& line : effect->lines) {
      apply(line);
    }
    return effect->lines;
  }

  [[nodiscard]] FaultsInForce faults() { return readFacts(*board).faults; }

  ScopedBoard board;
  runner::SerialCapture serial;
  HostVariableMemory memory;
  runner::ScenarioEngine engine{*board, serial, {}, memory};
};

using Lines = std::vector<std::string>;

TEST_F(ViewKeysTest, ButtonsTogglePressAndRelease) {
  struct Case {
    char key;
    Wire pin;
    std::string_view name;
  };
  for (const Case& c : {Case{'1', Wire::SW1, "SW1"}, Case{'2', Wire::BP1, "BP1"}, Case{'3', Wire::BP2, "BP2"}}) {
    EXPECT_EQ(press(c.key), Lines{fmt::format("press {}", c.name)});
    EXPECT_FALSE(board->pins.level(c.pin)) << c.name << " reads 0 pressed";
    EXPECT_EQ(press(c.key), Lines{fmt::format("release {}", c.name)});
    EXPECT_TRUE(board->pins.level(c.pin)) << c.name;
  }
  EXPECT_EQ(press('7'), Lines{"set Pin_7 1"});
  EXPECT_TRUE(board->pins.level(Wire::Pin_7));
  EXPECT_EQ(press('7'), Lines{"set Pin_7 0"});
  EXPECT_FALSE(board->pins.level(Wire::Pin_7));
}

TEST_F(ViewKeysTest, SensorKeysStepFromTheModelsValue) {
  apply("set lm335 21.5");
  apply("set battery 3.7");
  apply("set ds1621 -0.25");
  struct Case {
    char key;
    std::string_view line;
  };
  const Case cases[] = {
      {'t', "set lm335 20.5"},   {'T', "set lm335 21.5"},   {'T', "set lm335 22.5"},
      {'b', "set battery 3.6"},  {'B', "set battery 3.7"},  {'B', "set battery 3.8"},
      {'d', "set ds1621 -0.75"}, {'D', "set ds1621 -0.25"}, {'D', "set ds1621 0.25"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(press(c.key), Lines{std::string(c.line)}) << c.key;
  }
  EXPECT_DOUBLE_EQ(board->analog.lm335.celsius(), 22.5);
  EXPECT_NEAR(board->analog.battery.volts(), 3.8, 1e-9);
  EXPECT_DOUBLE_EQ(board->i2c.ds1621.celsius(), 0.25);
}

TEST_F(ViewKeysTest, BatteryStopsAtZeroWhichTheLanguageTakes) {
  apply("set battery 0.05");
  EXPECT_EQ(press('b'), Lines{"set battery 0"});
  EXPECT_EQ(press('b'), Lines{"set battery 0"});
  EXPECT_DOUBLE_EQ(board->analog.battery.volts(), 0.0);
}

TEST_F(ViewKeysTest, Ds1621FaultsToggleOneByOneThoughTheLanguageClearsThemTogether) {
  EXPECT_EQ(press('a'), Lines{"ds1621 absent"});
  EXPECT_EQ(press('n'), Lines{"ds1621 nack 0"});
  EXPECT_EQ(press('s'), Lines{"ds1621 stuck"});
  EXPECT_TRUE(faults().ds1621Absent);
  EXPECT_EQ(faults().ds1621NackAtByte, 0);
  EXPECT_TRUE(faults().ds1621Stuck);

  // Stuck off: the others stay.
  EXPECT_EQ(press('s'), (Lines{"ds1621 present", "ds1621 absent", "ds1621 nack 0"}));
  EXPECT_TRUE(faults().ds1621Absent);
  EXPECT_EQ(faults().ds1621NackAtByte, 0);
  EXPECT_FALSE(faults().ds1621Stuck);

  // The byte left unacknowledged cycles, then goes off.
  EXPECT_EQ(press('n'), Lines{"ds1621 nack 1"});
  EXPECT_EQ(press('n'), Lines{"ds1621 nack 2"});
  EXPECT_EQ(press('n'), Lines{"ds1621 nack 3"});
  EXPECT_EQ(press('n'), (Lines{"ds1621 present", "ds1621 absent"}));
  EXPECT_FALSE(faults().ds1621NackAtByte);
  EXPECT_TRUE(faults().ds1621Absent);

  EXPECT_EQ(press('a'), Lines{"ds1621 present"});
  EXPECT_FALSE(faults().any());
}

TEST_F(ViewKeysTest, BusFaultsToggleAndClearTakesOffOnlyWhatIsInForce) {
  EXPECT_EQ(press('l'), Lines{"lcd stuck-busy on"});
  EXPECT_EQ(press('i'), Lines{"i2c held-low on"});
  apply("set adc ADC_SAR_BAT 100");
  EXPECT_TRUE(faults().lcdStuckBusy);
  EXPECT_TRUE(faults().i2cHeldLow);

  EXPECT_EQ(press('c'), (Lines{"lcd stuck-busy off", "i2c held-low off", "set adc ADC_SAR_BAT auto"}));
  EXPECT_FALSE(faults().any());

  const std::optional<KeyEffect> nothing = keyEffect('c', readFacts(*board));
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->lines.empty());
  EXPECT_EQ(nothing->nothingToDo, "no fault in force");

  EXPECT_EQ(press('l'), Lines{"lcd stuck-busy on"});
  EXPECT_EQ(press('l'), Lines{"lcd stuck-busy off"});
  EXPECT_EQ(press('i'), Lines{"i2c held-low on"});
  EXPECT_EQ(press('i'), Lines{"i2c held-low off"});
  EXPECT_EQ(press('e'), Lines{"send-error"});
}

TEST_F(ViewKeysTest, EveryFaultAtOnceIsClearedByOneKey) {
  for (const char* line : {"ds1621 absent", "ds1621 nack 2", "ds1621 stuck", "lcd stuck-busy on", "i2c held-low on",
                           "set adc ADC_SAR_1 512", "set adc ADC_SAR_BAT 0"}) {
    apply(line);
  }
  press('c');
  EXPECT_FALSE(faults().any());
}

TEST(ViewKeys, QuitAndKeysThatAreNone) {
  const BoardFacts facts;
  const std::optional<KeyEffect> quit = keyEffect('q', facts);
  ASSERT_TRUE(quit);
  EXPECT_TRUE(quit->quit);
  EXPECT_TRUE(quit->lines.empty());
  for (const int key : {int{'x'}, int{'Q'}, int{' '}, 0, -1, 0x1B, 0x41A /* a curses key code */}) {
    EXPECT_FALSE(keyEffect(key, facts)) << key;
  }
}

// The legend shows one binding per key: a key listed twice would do only what the first says.
TEST(ViewKeys, NoKeyIsBoundTwice) {
  std::string seen;
  for (const KeyBinding& binding : keyBindings()) {
    for (const char key : binding.keys) {
      EXPECT_EQ(seen.find(key), std::string::npos) << key;
      seen += key;
    }
  }
}

TEST(ScenarioNumber, PlainDecimalsThatReadBackAsTheValue) {
  for (const double value : {0.0, -0.0, 25.0, 3.8000000000000003, -0.75, 100.0, 1e7, 123456.5, 1e-7, -55.5}) {
    const std::string text = scenarioNumber(value);
    EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    double read = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
    ASSERT_EQ(error, std::errc{}) << text;
    EXPECT_EQ(end, text.data() + text.size()) << text;
    EXPECT_NEAR(read, value, 5e-7) << text;
  }
  EXPECT_EQ(scenarioNumber(100.0), "100");
  EXPECT_EQ(scenarioNumber(3.8000000000000003), "3.8");
  EXPECT_EQ(scenarioNumber(-0.0), "0");
  EXPECT_EQ(scenarioNumber(1e-7), "0");
}

}  // namespace
}  // namespace tarvik::board::live
