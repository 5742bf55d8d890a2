// The scenario grammar: every step as written in a scenario, and every kind of mistake reported
// with its file, line and what was wrong.
#include "scenario_parser.h"

#include <gtest/gtest.h>

namespace tarvik::runner {
namespace {

using board::kMillisecond;
using board::kSecond;

// Pairs a one-line scenario with the single action it must parse into. The action is compared
// through StepAction's defaulted equality, so every field must match, including an optional
// duration or timeout that was left empty.
struct ParsedCase {
  const char* line;
  StepAction expected;
};

// Each line is parsed as a whole scenario of its own. The table covers every kind of step and its
// variants: the optional "for" and "timeout" tails, "auto" for an ADC count, and numbers kept as
// written ("0x17" and "-2.5e1" stay text in VariableNumber). It also covers escapes: \x32 in send
// becomes the byte '2', and the degree sign in wait-lcd and expect lcd texts becomes the single
// LCD code 0xDF.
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
      {R"(expect lcd 0 "T=21\xDFC")", ExpectLcd{0,
                                                "T=21\xDF"
                                                "C"}},
      {R"(expect lcd 1 "")", ExpectLcd{1, ""}},
      {"expect display off", ExpectDisplay{false}},
      {"expect pin alim 1", ExpectPin{Wire::alim, true}},
      {"expect pin SW1 0", ExpectPin{Wire::SW1, false}},
      {R"(expect serial "")", ExpectSerial{""}},
      {"expect frames 3", ExpectFrames{3}},
      {"expect var TEMPERATURE 0x17", ExpectVar{"TEMPERATURE", ExpectVar::Number{"0x17"}}},
      {"expect var consigne -2.5e1", ExpectVar{"consigne", ExpectVar::Number{"-2.5e1"}}},
      {R"(expect var identifiant "001234")", ExpectVar{"identifiant", ExpectVar::Text{"001234"}}},
      {"wait-var TEMPERATURE > 0", WaitVar{"TEMPERATURE", Comparison::Greater, VariableNumber{"0"}, std::nullopt}},
      {"wait-var ecart <= -0x5 timeout 20ms",
       WaitVar{"ecart", Comparison::LessOrEqual, VariableNumber{"-0x5"}, 20 * kMillisecond}},
      {"wait-var consigne != 2.5e1", WaitVar{"consigne", Comparison::NotEqual, VariableNumber{"2.5e1"}, std::nullopt}},
      {R"(wait-var message == "ok" timeout 1s)", WaitVar{"message", Comparison::Equal, VariableText{"ok"}, kSecond}},
      {"wait-var n < 3", WaitVar{"n", Comparison::Less, VariableNumber{"3"}, std::nullopt}},
      {"wait-var n >= 3", WaitVar{"n", Comparison::GreaterOrEqual, VariableNumber{"3"}, std::nullopt}},
      {"serial-mark", SerialMark{}},
      {"log var TEMPERATURE", LogVar{"TEMPERATURE"}},
      {"log lcd", LogLcd{}},
      {"log pins", LogPins{}},
      {"picture out/screen.png", Picture{"out/screen.png"}},
      {R"(picture "with space.png")", Picture{"with space.png"}},
  };
  // The case's line is streamed into each failure so that a failing case names itself. ASSERT_EQ
  // ends the test before scenario[0] could be read from a scenario that holds no step.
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

// message is a piece that must appear somewhere after the "bad.scn:LINE: " prefix, not the whole
// message, so a case can match only the informative part of a longer text. line defaults to 2
// because most cases put a valid "wait 1s" first, which shows that the error points at the failing
// line and not at the start of the file.
struct ErrorCase {
  const char* text;
  const char* message;  // after "bad.scn:LINE: "
  int line = 2;
};

TEST(ScenarioParser, NamesTheFileLineAndMistake) {
  const ErrorCase cases[] = {
      {"wait 1s\nfly away",
       "unknown step 'fly': the steps are set, press, release, ds1621, lcd, i2c, send, send-error, wait, "
       "wait-serial, wait-lcd, wait-pin, wait-var, expect, serial-mark, log, picture"},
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
      {"wait 1s\nset lm335 warm",
       "bad temperature in \xC2\xB0"
       "C 'warm'"},
      {"wait 1s\nset battery -1", "battery voltage -1 is negative"},
      {"wait 1s\nds1621 melted", "unknown ds1621 fault 'melted'"},
      {"wait 1s\nlcd dark on", "unknown lcd fault 'dark'"},
      {"wait 1s\ni2c held-high on", "unknown i2c fault 'held-high'"},
      {"wait 1s\nexpect smell nice", "unknown expectation 'smell'"},
      {"wait 1s\nwait-serial \"\"", "wait-serial needs a text that is not empty"},
      {"wait 1s\nwait-var", "'wait-var' is missing a variable name"},
      {"wait 1s\nwait-var X", "'wait-var X' is missing an operator (==, !=, <, <=, > or >=)"},
      {"wait 1s\nwait-var X = 1", "bad operator '=': use ==, !=, <, <=, > or >="},
      {"wait 1s\nwait-var X => 1", "bad operator '=>'"},
      {"wait 1s\nwait-var X \"==\" 1", "expected an operator (==, !=, <, <=, > or >=) after 'wait-var X'"},
      {"wait 1s\nwait-var X ==", "'wait-var X ==' is missing a value"},
      {"wait 1s\nwait-var X == 1.5.2", "bad value '1.5.2'"},
      {"wait 1s\nwait-var X == 1 for 2s", "unexpected 'for' after the step: only 'timeout DURATION' may follow"},
      {"wait 1s\nwait-var X == 1 timeout", "'wait-var X == 1 timeout' is missing a duration"},
      {"wait 1s\nserial-mark now", "unexpected 'now' after the step"},
      {"wait 1s\nlog", "'log' is missing what to log (var NAME, lcd or pins)"},
      {"wait 1s\nlog temperature", "unknown log 'temperature': use var NAME, lcd or pins"},
      {"wait 1s\nlog var", "'log var' is missing a variable name"},
      {"wait 1s\nlog lcd 0", "unexpected '0' after the step"},
      {"wait 1s\n\n\n\nwait 1 s", "bad duration '1'", 5},
  };
  // A case that is accepted counts as a failure. Only ScenarioError is caught, so any other
  // exception ends the test. The prefix must match exactly, while the message only has to contain
  // the expected piece.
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

// Whatever a hostile file holds reaches the terminal escaped, the way run-time messages show
// bytes, and a huge line is cut with a note of its length.
TEST(ScenarioParser, MessagesShowHostileTextEscapedAndCut) {
  // A line of 1048576 bytes is far longer than kShownLength (200), so every message that repeats
  // it must be cut. The 1000-byte bound checked below leaves room for the shown bytes, their
  // escapes and the note of the whole length.
  const std::string huge(1024 * 1024, 'A');
  const struct {
    std::string text;
    std::string shows;
  } cases[] = {
      {"fly\x1b[2J\x1b]0;owned\x07", "unknown step 'fly\\x1B[2J\\x1B]0;owned\\x07'"},
      {"set SW1 \x1b[31m", "bad level '\\x1B[31m'"},
      {"wait 5\x9bm", "bad duration '5\\x9Bm'"},
      {"wait 5\xC2\x9Bm", "bad duration '5\\xC2\\x9Bm'"},
      {"send \"\\\x1b\"", "bad escape: a backslash followed by the byte \\x1B"},
      {"send \"\\x\x1b[\"", "bad escape: \\x takes two hexadecimal digits, found '\\x1B['"},
      {"expect serial \"\x1b\" \"\r\x1b\"", "unexpected text \"\\r\\x1B\" after the step"},
      {"expect var \"\x1b\"", "found the text \"\\x1B\""},
      {"set lm335 \x1b",
       "bad temperature in \xC2\xB0"
       "C '\\x1B'"},
      {huge + " x", "unknown step 'AAAA"},
      {"expect serial \"" + huge, "unterminated text"},
      {"send " + huge, "found 'AAAA"},
      {"set SW1 1 " + huge, "unexpected 'AAAA"},
      {"set lm335 " + huge, "AAAA[cut: 1048576 bytes in all]'"},
  };
  for (const auto& c : cases) {
    const std::string shownCase = c.text.substr(0, 60);
    try {
      parseScenario("wait 1s\n" + c.text + "\nwait 1s", "bad.scn");
      ADD_FAILURE() << shownCase << " was accepted";
    } catch (const ScenarioError& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.rfind("bad.scn:2: ", 0), 0u) << message.substr(0, 200);
      EXPECT_NE(message.find(c.shows), std::string::npos)
          << "got: " << message.substr(0, 400) << "\nwanted: " << c.shows;
      EXPECT_LT(message.size(), 1000u) << shownCase;
      // Every byte of the whole message, not just the quoted part, must be at least 0x20 and not
      // 0x7F. Bytes from 0x80 up pass this check, so the two finds below separately refuse 0x9B,
      // both as a lone byte and in its two-byte UTF-8 form.
      for (const char byte : message) {
        const auto code = static_cast<unsigned char>(byte);
        ASSERT_TRUE(code >= 0x20 && code != 0x7F) << "raw byte " << int{code} << " in: " << message.substr(0, 400);
      }
      EXPECT_EQ(message.find("\xC2\x9B"), std::string::npos) << "a raw C1 control in: " << message.substr(0, 400);
      EXPECT_EQ(message.find('\x9B'), std::string::npos) << "a raw 0x9B in: " << message.substr(0, 400);
    }
  }
}

// parseSetting turns NAME=VALUE into the same action that "set NAME VALUE" gives. The step's
// origin is "--set NAME=VALUE" as typed, in place of a file and line.
TEST(ScenarioParser, ReadsCommandLineSettingsAsSetSteps) {
  EXPECT_EQ(parseSetting("SW1=0").action, (StepAction{SetPin{Wire::SW1, false}}));
  EXPECT_EQ(parseSetting("lm335=25").action, (StepAction{SetSensor{Sensor::Lm335, 25.0}}));
  EXPECT_EQ(parseSetting("ds1621=21.5").action, (StepAction{SetSensor{Sensor::Ds1621, 21.5}}));
  EXPECT_EQ(parseSetting("Pin_7=1").origin.where, "--set Pin_7=1");
  // The value is read as the rest of a set step, by the same rules; but it is no scenario line,
  // so a '#' would silently drop what follows it, and the name is one word.
  for (const char* bad : {"SW1", "=1", "SW1=", "SW1=x", "volume=11", "SW1=0 # pressed", "SW1 =0", "lm335=1e400",
                          "lm335=nan", "battery=-0.5", "adc=ADC_SAR_1 1024", "SW1=0 1", "\"SW1\"=0"}) {
    // Each bad setting must be refused with a message that starts with "--set ", then the setting
    // as given, then ": ". The cases are: no '=', an empty name or value, an unknown name, a blank
    // before '=', a quoted name, extra words, a trailing comment, a number beyond double's range,
    // nan, a negative battery voltage and an out-of-range ADC count.
    try {
      parseSetting(bad);
      ADD_FAILURE() << bad << " was accepted";
    } catch (const ScenarioError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(std::string("--set ") + bad + ": ", 0), 0u) << error.what();
    }
  }
  // The exact expected message shows the escape byte as \x1B twice: once in the repeated setting
  // and once in the quoted level. So the "--set" prefix is escaped too, not only the part being
  // complained about.
  try {
    parseSetting("SW1=\x1b[2J");
    ADD_FAILURE() << "an escape sequence was accepted as a level";
  } catch (const ScenarioError& error) {
    EXPECT_STREQ(error.what(), "--set SW1=\\x1B[2J: bad level '\\x1B[2J': use 0 or 1");
  }
}

// TempDir names a directory that exists. Loading it must fail with the folder's name followed by a
// message saying it is a folder, rather than a generic open error.
TEST(ScenarioParser, LoadingAFolderSaysSo) {
  const std::string folder = ::testing::TempDir();
  try {
    const Scenario scenario = loadScenario(folder);
    ADD_FAILURE() << "a folder was read as a scenario of " << scenario.size() << " steps";
  } catch (const ScenarioError& error) {
    EXPECT_EQ(std::string(error.what()), folder + ": is a folder, not a scenario file");
  }
}

// A path under a directory that does not exist must give exactly the path followed by "cannot open
// the scenario file".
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
