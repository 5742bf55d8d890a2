// The scenario grammar: every step as written in a scenario, and every kind of mistake reported
// with its file, line and what was wrong.
#include "scenario_parser.h"

#include <gtest/gtest.h>

namespace tarvik::runner {
namespace {

using board::kMillisecond;
using board::kSecond;

struct ParsedCase {
  const char* line;
  StepAction expected;
};

TEST(ScenarioParser, ReadsEveryStep) {
  const ParsedCase cases[] = {
      {"set SW1 0", SetPin{Wire::SW1, false}},
      {"set Pin_7 1", SetPin{Wire::Pin_7, true}},
      {"set BP1 0", SetPin{Wire::BP1, false}},
      {"set BP2 1", SetPin{Wire::BP2, true}},
      {"press BP1", Press{Wire::BP1, std::nullopt}},
      {"press SW1 for 250ms", Press{Wire::SW1, 250 * kMillisecond}},
      {"release SW1", Release{Wire::SW1}},
      {"set lm335 -12.5", SetSensor{Sensor::Lm335, -12.5}},
      {"set battery 3.7", SetSensor{Sensor::Battery, 3.7}},
      {"set ds1621 21.5", SetSensor{Sensor::Ds1621, 21.5}},
      {"set adc ADC_SAR_1 1023", SetAdc{Converter::AdcSar1, 1023}},
      {"set adc ADC_SAR_BAT auto", SetAdc{Converter::AdcSarBat, std::nullopt}},
      {"ds1621 absent", Ds1621Absent{}},
      {"ds1621 present", Ds1621Present{}},
      {"ds1621 nack 2", Ds1621Nack{2}},
      {"ds1621 stuck", Ds1621Stuck{}},
      {"lcd stuck-busy on", LcdStuckBusy{true}},
      {"lcd stuck-busy off", LcdStuckBusy{false}},
      {"i2c held-low on", I2cHeldLow{true}},
      {R"(send "001223\x32\r")", Send{"0012232\r"}},
      {"send-error", SendError{}},
      {"wait 2min", Wait{120 * kSecond}},
      {R"(wait-serial "OK\r\n")", WaitSerial{"OK\r\n", kDefaultTimeout}},
      {R"(wait-serial "x" timeout 30ms)", WaitSerial{"x", 30 * kMillisecond}},
      {"wait-lcd 1 \"21\xC2\xB0\" timeout 1s", WaitLcd{1, "21\xDF", kSecond}},
      {"wait-pin CommandeDeclenchement 1", WaitPin{Wire::CommandeDeclenchement, true, kDefaultTimeout}},
      {R"(expect lcd 0 "T=21\xDFC")", ExpectLcd{0, "T=21\xDF""C"}},
      {R"(expect lcd 1 "")", ExpectLcd{1, ""}},
      {"expect display off", ExpectDisplay{false}},
      {"expect pin alim 1", ExpectPin{Wire::alim, true}},
      {"expect pin SW1 0", ExpectPin{Wire::SW1, false}},
      {R"(expect serial "")", ExpectSerial{""}},
      {"expect frames 3", ExpectFrames{3}},
      {"expect var TEMPERATURE 0x17", ExpectVar{"TEMPERATURE", ExpectVar::Number{"0x17"}}},
      {"expect var consigne -2.5e1", ExpectVar{"consigne", ExpectVar::Number{"-2.5e1"}}},
      {R"(expect var identifiant "001234")", ExpectVar{"identifiant", ExpectVar::Text{"001234"}}},
      {"picture out/screen.png", Picture{"out/screen.png"}},
      {R"(picture "with space.png")", Picture{"with space.png"}},
  };
  for (const auto& c : cases) {
    const Scenario scenario = parseScenario(c.line, "case.scn");
    ASSERT_EQ(scenario.size(), 1u) << c.line;
    EXPECT_EQ(scenario[0].action, c.expected) << c.line;
  }
}

TEST(ScenarioParser, KeepsWhereEachStepCameFromAndSkipsComments) {
  const Scenario scenario = parseScenario(
      "# a comment\n"
      "\n"
      "   set SW1 0   # pressed\n"
      "send \"#not a comment\"\r\n"
      "wait 1s",
      "dir/run.scn");
  ASSERT_EQ(scenario.size(), 3u);
  EXPECT_EQ(scenario[0].origin, (StepOrigin{"dir/run.scn:3", "set SW1 0"}));
  EXPECT_EQ(scenario[1].origin, (StepOrigin{"dir/run.scn:4", "send \"#not a comment\""}));
  EXPECT_EQ(scenario[1].action, StepAction{Send{"#not a comment"}});
  EXPECT_EQ(scenario[2].origin.where, "dir/run.scn:5");
}

struct ErrorCase {
  const char* text;
  const char* message;  // after "bad.scn:LINE: "
  int line = 2;
};

TEST(ScenarioParser, NamesTheFileLineAndMistake) {
  const ErrorCase cases[] = {
      {"wait 1s\nfly away", "unknown step 'fly'"},
      {"wait 1s\nset SW9 0", "unknown input 'SW9' for set"},
      {"wait 1s\npress LED2", "pin 'LED2' cannot be used here: use SW1, BP1, BP2"},
      {"wait 1s\npress Pin_7", "pin 'Pin_7' cannot be used here"},
      {"wait 1s\nexpect pin LED9 1", "unknown pin 'LED9': use SW1, BP1, BP2, Pin_7, alim"},
      {"wait 1s\nset LED2 1", "'LED2' is an output"},
      {"wait 1s\nset SW1 2", "bad level '2': use 0 or 1"},
      {"wait 1s\nexpect display dim", "bad value 'dim': use on or off"},
      {"wait 1s\nwait 10", "bad duration '10': write a whole number followed by ns, us, ms, s, min or h"},
      {"wait 1s\nwait-serial \"x\" timeout 1.5s", "bad duration '1.5s'"},
      {"wait 1s\nsend \"abc", "unterminated text"},
      {"wait 1s\nsend \"ab\\qc\"", "bad escape '\\q'"},
      {"wait 1s\nwait", "'wait' is missing a duration"},
      {"wait 1s\nset SW1", "'set SW1' is missing a level (0 or 1)"},
      {"wait 1s\nsend", "'send' is missing the bytes to send in double quotes"},
      {"wait 1s\nsend abc", "expected the bytes to send in double quotes after 'send', found 'abc'"},
      {"wait 1s\nexpect var", "'expect var' is missing a variable name"},
      {"wait 1s\nexpect var X", "'expect var X' is missing a value"},
      {"wait 1s\nexpect var X 12abc", "bad value '12abc'"},
      {"wait 1s\nwait 1s now", "unexpected 'now' after the step"},
      {"wait 1s\nexpect frames 2 \"x\"", "unexpected text \"x\" after the step"},
      {"wait 1s\nwait-pin LED2 1 soon", "unexpected 'soon' after the step: only 'timeout DURATION' may follow"},
      {"wait 1s\npress SW1 during 1s", "unexpected 'during' after the step: only 'for DURATION' may follow"},
      {"wait 1s\nexpect lcd 2 \"x\"", "bad LCD row '2': write a whole number from 0 to 1"},
      {"wait 1s\nexpect lcd 0 \"12345678901234567\"", "is 17 characters long; a row shows 16"},
      {"wait 1s\nexpect lcd 0 \"caf\xC3\xA9\"", "LCD texts hold ASCII characters"},
      {"wait 1s\nset adc ADC_SAR_1 1024", "bad converter count '1024': write a whole number from 0 to 1023"},
      {"wait 1s\nset adc ADC_SAR_2 5", "unknown converter 'ADC_SAR_2'"},
      {"wait 1s\nset lm335 warm", "bad temperature in \xC2\xB0""C 'warm'"},
      {"wait 1s\nset battery -1", "battery voltage -1 is negative"},
      {"wait 1s\nds1621 melted", "unknown ds1621 fault 'melted'"},
      {"wait 1s\nlcd dark on", "unknown lcd fault 'dark'"},
      {"wait 1s\ni2c held-high on", "unknown i2c fault 'held-high'"},
      {"wait 1s\nexpect smell nice", "unknown expectation 'smell'"},
      {"wait 1s\nwait-serial \"\"", "wait-serial needs a text that is not empty"},
      {"wait 1s\n\n\n\nwait 1 s", "bad duration '1'", 5},
  };
  for (const auto& c : cases) {
    try {
      parseScenario(c.text, "bad.scn");
      ADD_FAILURE() << c.text << " was accepted";
    } catch (const ScenarioError& error) {
      const std::string expectedStart = "bad.scn:" + std::to_string(c.line) + ": ";
      const std::string message = error.what();
      EXPECT_EQ(message.substr(0, expectedStart.size()), expectedStart) << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << "got: " << message << "\nwanted: " << c.message;
    }
  }
}

TEST(ScenarioParser, ReadsCommandLineSettingsAsSetSteps) {
  EXPECT_EQ(parseSetting("SW1=0").action, (StepAction{SetPin{Wire::SW1, false}}));
  EXPECT_EQ(parseSetting("lm335=25").action, (StepAction{SetSensor{Sensor::Lm335, 25.0}}));
  EXPECT_EQ(parseSetting("ds1621=21.5").action, (StepAction{SetSensor{Sensor::Ds1621, 21.5}}));
  EXPECT_EQ(parseSetting("Pin_7=1").origin.where, "--set Pin_7=1");
  for (const char* bad : {"SW1", "=1", "SW1=", "SW1=x", "volume=11"}) {
    try {
      parseSetting(bad);
      ADD_FAILURE() << bad << " was accepted";
    } catch (const ScenarioError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(std::string("--set ") + bad + ": ", 0), 0u) << error.what();
    }
  }
}

TEST(ScenarioParser, LoadingAMissingFileSaysSo) {
  try {
    loadScenario("/nonexistent/run.scn");
    ADD_FAILURE() << "a missing file was loaded";
  } catch (const ScenarioError& error) {
    EXPECT_STREQ(error.what(), "/nonexistent/run.scn: cannot open the scenario file");
  }
}

}  // namespace
}  // namespace tarvik::runner
