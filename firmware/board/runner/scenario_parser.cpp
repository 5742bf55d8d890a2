// The scenario language's grammar: one step per line, a keyword and its arguments.
#include "scenario_parser.h"

#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <fstream>
#include <sstream>

#include "duration.h"
#include "scenario_line_reader.h"
#include "scenario_tokens.h"
#include "text_escapes.h"

namespace tarvik::runner {
namespace {

constexpr std::string_view kStepNames =
    "set, press, release, ds1621, lcd, i2c, send, send-error, wait, wait-serial, wait-lcd, wait-pin, "
    "expect, picture";

bool isVariableNumber(std::string_view text) {
  std::string_view digits = text;
  if (digits.starts_with('-')) {
    digits.remove_prefix(1);
  }
  if (digits.starts_with("0x") || digits.starts_with("0X")) {
    digits.remove_prefix(2);
    return !digits.empty() && digits.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
  }
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && std::isfinite(value);
}

StepAction parseSet(LineReader& line) {
  const std::string name = line.word("an input name (a pin, lm335, battery, adc or ds1621)");
  if (name == "lm335") {
    return SetSensor{Sensor::Lm335, line.real("temperature in \xC2\xB0""C")};
  }
  if (name == "battery") {
    const double volts = line.real("battery voltage");
    if (volts < 0.0) {
      line.fail(fmt::format("battery voltage {} is negative", volts));
    }
    return SetSensor{Sensor::Battery, volts};
  }
  if (name == "ds1621") {
    return SetSensor{Sensor::Ds1621, line.real("temperature in \xC2\xB0""C")};
  }
  if (name == "adc") {
    const std::string converter = line.word("a converter (ADC_SAR_1 or ADC_SAR_BAT)");
    if (converter != "ADC_SAR_1" && converter != "ADC_SAR_BAT") {
      line.fail(fmt::format("unknown converter '{}': use ADC_SAR_1 or ADC_SAR_BAT", converter));
    }
    const Converter which = converter == "ADC_SAR_1" ? Converter::AdcSar1 : Converter::AdcSarBat;
    if (line.atEnd()) {
      line.fail("'set adc' is missing a count (0 to 1023) or 'auto'");
    }
    // A count, or `auto` to give the converter back to its sensor.
    LineReader probe = line;
    if (probe.word("a count or 'auto'") == "auto") {
      line = probe;
      return SetAdc{which, std::nullopt};
    }
    return SetAdc{which, line.integer("converter count", 0, 1023)};
  }
  for (const NamedPin& pin : kPins) {
    if (pin.name == name) {
      if (pin.use == PinUse::Any) {
        line.fail(fmt::format("'{}' is an output: 'set' drives the inputs {}", name, pinChoices(PinUse::Input)));
      }
      return SetPin{pin.wire, line.level()};
    }
  }
  line.fail(fmt::format("unknown input '{}' for set: use {}, lm335, battery, adc or ds1621", name,
                        pinChoices(PinUse::Input)));
}

StepAction parseDs1621(LineReader& line) {
  const std::string fault = line.word("a fault (absent, present, nack BYTE or stuck)");
  if (fault == "absent") return Ds1621Absent{};
  if (fault == "present") return Ds1621Present{};
  if (fault == "stuck") return Ds1621Stuck{};
  if (fault == "nack") return Ds1621Nack{line.integer("byte number", 0, 255)};
  line.fail(fmt::format("unknown ds1621 fault '{}': use absent, present, nack BYTE or stuck", fault));
}

StepAction parseExpect(LineReader& line) {
  const std::string what = line.word("what to expect (lcd, display, pin, serial, frames or var)");
  if (what == "lcd") {
    const int row = line.lcdRow();
    return ExpectLcd{row, line.lcdText()};
  }
  if (what == "display") return ExpectDisplay{line.onOff()};
  if (what == "pin") {
    const Wire pin = line.pin(PinUse::Any);
    return ExpectPin{pin, line.level()};
  }
  if (what == "serial") return ExpectSerial{line.text(TextUse::Bytes, "the serial text")};
  if (what == "frames") return ExpectFrames{line.integer("frame count", 0, 1'000'000)};
  if (what == "var") {
    ExpectVar step{line.word("a variable name"), ExpectVar::Number{}};
    if (line.atEnd()) {
      line.fail(fmt::format("'expect var {}' is missing a value", step.name));
    }
    if (line.nextIsText()) {
      step.value = ExpectVar::Text{line.text(TextUse::Bytes, "the value")};
    } else {
      const std::string number = line.word("a value");
      if (!isVariableNumber(number)) {
        line.fail(fmt::format("bad value '{}': write a number (decimal or 0x hexadecimal) or a text in double quotes",
                              number));
      }
      step.value = ExpectVar::Number{number};
    }
    return step;
  }
  line.fail(fmt::format("unknown expectation '{}': use lcd, display, pin, serial, frames or var", what));
}

StepAction parseAction(LineReader& line) {
  const std::string keyword = line.word("a step");
  if (keyword == "set") return parseSet(line);
  if (keyword == "press") {
    Press step{line.pin(PinUse::PushButton), std::nullopt};
    if (!line.atEnd()) {
      const std::string word = line.word("'for'");
      if (word != "for") {
        line.fail(fmt::format("unexpected '{}' after the step: only 'for DURATION' may follow", word));
      }
      step.holdFor = line.duration();
    }
    return step;
  }
  if (keyword == "release") return Release{line.pin(PinUse::PushButton)};
  if (keyword == "ds1621") return parseDs1621(line);
  if (keyword == "lcd") {
    const std::string fault = line.word("'stuck-busy'");
    if (fault != "stuck-busy") {
      line.fail(fmt::format("unknown lcd fault '{}': use 'lcd stuck-busy on' or 'off'", fault));
    }
    return LcdStuckBusy{line.onOff()};
  }
  if (keyword == "i2c") {
    const std::string fault = line.word("'held-low'");
    if (fault != "held-low") {
      line.fail(fmt::format("unknown i2c fault '{}': use 'i2c held-low on' or 'off'", fault));
    }
    return I2cHeldLow{line.onOff()};
  }
  if (keyword == "send") return Send{line.text(TextUse::Bytes, "the bytes to send")};
  if (keyword == "send-error") return SendError{};
  if (keyword == "wait") return Wait{line.duration()};
  if (keyword == "wait-serial") {
    std::string bytes = line.text(TextUse::Bytes, "the serial text");
    if (bytes.empty()) {
      line.fail("wait-serial needs a text that is not empty");
    }
    return WaitSerial{std::move(bytes), line.optionalTimeout()};
  }
  if (keyword == "wait-lcd") {
    const int row = line.lcdRow();
    std::string codes = line.lcdText();
    return WaitLcd{row, std::move(codes), line.optionalTimeout()};
  }
  if (keyword == "wait-pin") {
    const Wire pin = line.pin(PinUse::Any);
    const bool level = line.level();
    return WaitPin{pin, level, line.optionalTimeout()};
  }
  if (keyword == "expect") return parseExpect(line);
  if (keyword == "picture") return Picture{line.path("the picture's file name")};
  line.fail(fmt::format("unknown step '{}': the steps are {}", keyword, kStepNames));
}

Step parseLine(const TokenizedLine& tokenized, StepOrigin origin) {
  LineReader line(tokenized.tokens, std::move(origin));
  StepAction action = parseAction(line);
  line.done();
  return Step{line.origin(), std::move(action)};
}

}  // namespace

Scenario parseScenario(std::string_view text, std::string_view fileName) {
  Scenario steps;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t newline = text.find('\n');
    const std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    const std::string where = fmt::format("{}:{}", fileName, lineNumber);
    TokenizedLine tokenized;
    try {
      tokenized = tokenizeLine(line);
    } catch (const TextError& error) {
      throw ScenarioError(fmt::format("{}: {}", where, error.what()));
    }
    if (tokenized.tokens.empty()) {
      continue;
    }
    steps.push_back(parseLine(tokenized, StepOrigin{where, std::string(tokenized.source)}));
  }
  return steps;
}

Scenario loadScenario(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw ScenarioError(fmt::format("{}: cannot open the scenario file", file.string()));
  }
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) {
    throw ScenarioError(fmt::format("{}: cannot read the scenario file", file.string()));
  }
  return parseScenario(content.str(), file.string());
}

Step parseSetting(std::string_view nameEqualsValue) {
  const std::string where = fmt::format("--set {}", nameEqualsValue);
  const std::size_t equals = nameEqualsValue.find('=');
  if (equals == std::string_view::npos || equals == 0) {
    throw ScenarioError(fmt::format("{}: write NAME=VALUE, as in SW1=0, lm335=25 or battery=3.7", where));
  }
  const std::string line = fmt::format("set {} {}", nameEqualsValue.substr(0, equals), nameEqualsValue.substr(equals + 1));
  TokenizedLine tokenized;
  try {
    tokenized = tokenizeLine(line);
  } catch (const TextError& error) {
    throw ScenarioError(fmt::format("{}: {}", where, error.what()));
  }
  return parseLine(tokenized, StepOrigin{where, line});
}

}  // namespace tarvik::runner
