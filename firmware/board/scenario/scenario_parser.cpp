// The scenario language's grammar: one step per line, a keyword and its arguments.
#include "scenario_parser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <fstream>
#include <optional>
#include <type_traits>

#include "duration.h"
#include "scenario_line_reader.h"
#include "scenario_tokens.h"
#include "text_escapes.h"

namespace tarvik::runner {
namespace {

// An optional '-' then either 0x with at least one hex digit, or a whole-text decimal parse:
// "-0x1F" passes, "0x" fails, "1e3" passes, "inf" and "nan" parse but fail isfinite, and "+5"
// fails because from_chars takes no leading '+'.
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

// Shared by the prompt in parseSet and by setInputNames, so both list the same sensor names.
constexpr std::string_view kSetSensorNames = "lm335, battery, adc or ds1621";

// The sensor names are tried before falling back to a pin name, and each branch reads its own
// value; only the battery voltage gets a range check here, the temperatures only have to be finite
// numbers.
StepAction parseSet(LineReader& line) {
  const std::string name = line.word(fmt::format("an input name (a pin, {})", kSetSensorNames));
  if (name == "lm335") {
    return SetSensor{Sensor::Lm335, line.real("temperature in \xC2\xB0"
                                              "C")};
  }
  if (name == "battery") {
    const double volts = line.real("battery voltage");
    if (volts < 0.0) {
      line.fail(fmt::format("battery voltage {} is negative", volts));
    }
    return SetSensor{Sensor::Battery, volts};
  }
  if (name == "ds1621") {
    return SetSensor{Sensor::Ds1621, line.real("temperature in \xC2\xB0"
                                               "C")};
  }
  if (name == "adc") {
    const std::string converter = line.word("a converter (ADC_SAR_1 or ADC_SAR_BAT)");
    if (converter != "ADC_SAR_1" && converter != "ADC_SAR_BAT") {
      line.fail(fmt::format("unknown converter '{}': use ADC_SAR_1 or ADC_SAR_BAT", showWritten(converter)));
    }
    const Converter which = converter == "ADC_SAR_1" ? Converter::AdcSar1 : Converter::AdcSarBat;
    // Checked here so that the probe below cannot fail with the generic missing-word message.
    if (line.atEnd()) {
      line.fail("'set adc' is missing a count (0 to 1023) or 'auto'");
    }
    // A count, or `auto` to give the converter back to its sensor.
    LineReader probe = line;
    // The probe is a copy, so reading a word from it leaves line still pointing at that token;
    // when it is not "auto", integer() below reads the same token as the count.
    if (probe.word("a count or 'auto'") == "auto") {
      // Only for "auto" is the copy's position taken over, consuming the word.
      line = probe;
      return SetAdc{which, std::nullopt};
    }
    return SetAdc{which, line.integer("converter count", 0, 1023)};
  }
  if (const std::optional<Wire> pin = pinNamed(name)) {
    // A known pin that is not a push-button or input, such as an output, is refused with the list
    // of pins that set can drive.
    if (!allows(PinsAllowed::Inputs, board::roleOf(*pin))) {
      line.fail(fmt::format("'{}' is an output: 'set' drives the inputs {}", name, pinChoices(PinsAllowed::Inputs)));
    }
    return SetPin{*pin, line.level()};
  }
  // fail is [[noreturn]], so no value is returned after it; the same holds at the end of the other
  // readers that end in fail.
  line.fail(fmt::format("unknown input '{}' for set: use {}", showWritten(name), setInputNames()));
}

// The hold time is optional: with nothing after the pin holdFor stays empty, and any other word
// than "for" is refused.
StepAction parsePress(LineReader& line) {
  Press step{line.pin(PinsAllowed::PushButtons), std::nullopt};
  if (!line.atEnd()) {
    const std::string word = line.word("'for'");
    if (word != "for") {
      line.fail(fmt::format("unexpected '{}' after the step: only 'for DURATION' may follow", showWritten(word)));
    }
    step.holdFor = line.duration();
  }
  return step;
}

StepAction parseRelease(LineReader& line) { return Release{line.pin(PinsAllowed::PushButtons)}; }

// Only nack reads a further word, a byte number from 0 to 255; the other three faults take nothing
// more.
StepAction parseDs1621(LineReader& line) {
  const std::string fault = line.word("a fault (absent, present, nack BYTE or stuck)");
  if (fault == "absent") return Ds1621Absent{};
  if (fault == "present") return Ds1621Present{};
  if (fault == "stuck") return Ds1621Stuck{};
  if (fault == "nack") return Ds1621Nack{line.integer("byte number", 0, 255)};
  line.fail(fmt::format("unknown ds1621 fault '{}': use absent, present, nack BYTE or stuck", showWritten(fault)));
}

// The fault word and then on or off are both required; the value is what onOff returns.
StepAction parseLcdFault(LineReader& line) {
  const std::string fault = line.word("'stuck-busy'");
  if (fault != "stuck-busy") {
    line.fail(fmt::format("unknown lcd fault '{}': use 'lcd stuck-busy on' or 'off'", showWritten(fault)));
  }
  return LcdStuckBusy{line.onOff()};
}

// Same shape as the lcd fault: the single fault word, then on or off.
StepAction parseI2cFault(LineReader& line) {
  const std::string fault = line.word("'held-low'");
  if (fault != "held-low") {
    line.fail(fmt::format("unknown i2c fault '{}': use 'i2c held-low on' or 'off'", showWritten(fault)));
  }
  return I2cHeldLow{line.onOff()};
}

StepAction parseSend(LineReader& line) { return Send{line.text(TextUse::Bytes, "the bytes to send")}; }

// Reads nothing; parseLine's done() then refuses anything written after the keyword.
StepAction parseSendError(LineReader& /*line*/) { return SendError{}; }

StepAction parseWait(LineReader& line) { return Wait{line.duration()}; }

// An empty quoted text is refused here, after decoding, so a text whose decoding yields no bytes
// is refused as well.
StepAction parseWaitSerial(LineReader& line) {
  std::string bytes = line.text(TextUse::Bytes, "the serial text");
  if (bytes.empty()) {
    line.fail("wait-serial needs a text that is not empty");
  }
  return WaitSerial{std::move(bytes), line.optionalTimeout()};
}

// Row, then text, then the optional timeout; optionalTimeout fills in kDefaultTimeout when the
// line ends after the text.
StepAction parseWaitLcd(LineReader& line) {
  const int row = line.lcdRow();
  std::string codes = line.lcdText();
  return WaitLcd{row, std::move(codes), line.optionalTimeout()};
}

// Pin and level are read before the timeout, in the order the arguments are written.
StepAction parseWaitPin(LineReader& line) {
  const Wire pin = line.pin(PinsAllowed::AnyPin);
  const bool level = line.level();
  return WaitPin{pin, level, line.optionalTimeout()};
}

// A variable's value: a number, or a text in double quotes for a byte array.
VariableValue parseVariableValue(LineReader& line) {
  // written() shows the tokens read so far, so for "expect var x" the message quotes 'expect var
  // x'.
  if (line.atEnd()) {
    line.fail(fmt::format("'{}' is missing a value", showWritten(line.written())));
  }
  if (line.nextIsText()) {
    return VariableText{line.text(TextUse::Bytes, "the value")};
  }
  const std::string number = line.word("a value");
  if (!isVariableNumber(number)) {
    line.fail(fmt::format("bad value '{}': write a number (decimal or 0x hexadecimal) or a text in double quotes",
                          showWritten(number)));
  }
  // The number is kept as the written text, not converted, after isVariableNumber has accepted it.
  return VariableNumber{number};
}

StepAction parseExpectVar(LineReader& line) {
  std::string name = line.word("a variable name");
  return ExpectVar{std::move(name), parseVariableValue(line)};
}

// The operators that parseComparison recognises, each matched against comparisonSymbol as written.
constexpr std::array kComparisons{Comparison::Equal,       Comparison::NotEqual, Comparison::Less,
                                  Comparison::LessOrEqual, Comparison::Greater,  Comparison::GreaterOrEqual};

// Matching is exact on the whole word, so "=" or "=<" matches none and reaches the failure.
Comparison parseComparison(LineReader& line) {
  const std::string written = line.word("an operator (==, !=, <, <=, > or >=)");
  for (const Comparison comparison : kComparisons) {
    if (written == comparisonSymbol(comparison)) {
      return comparison;
    }
  }
  line.fail(fmt::format("bad operator '{}': use ==, !=, <, <=, > or >=", showWritten(written)));
}

// Unlike the other waiting steps this keeps an empty timeout when none is written, instead of
// substituting kDefaultTimeout.
StepAction parseWaitVar(LineReader& line) {
  std::string name = line.word("a variable name");
  const Comparison comparison = parseComparison(line);
  VariableValue value = parseVariableValue(line);
  return WaitVar{std::move(name), comparison, std::move(value), line.timeoutIfGiven()};
}

StepAction parseSerialMark(LineReader& /*line*/) { return SerialMark{}; }

// Only var reads a further word, the variable name; lcd and pins take nothing more.
StepAction parseLog(LineReader& line) {
  const std::string what = line.word("what to log (var NAME, lcd or pins)");
  if (what == "var") return LogVar{line.word("a variable name")};
  if (what == "lcd") return LogLcd{};
  if (what == "pins") return LogPins{};
  line.fail(fmt::format("unknown log '{}': use var NAME, lcd or pins", showWritten(what)));
}

// The word after expect chooses among six kinds; each branch then reads the arguments of its kind.
StepAction parseExpect(LineReader& line) {
  const std::string what = line.word("what to expect (lcd, display, pin, serial, frames or var)");
  if (what == "lcd") {
    const int row = line.lcdRow();
    return ExpectLcd{row, line.lcdText()};
  }
  if (what == "display") return ExpectDisplay{line.onOff()};
  if (what == "pin") {
    const Wire pin = line.pin(PinsAllowed::AnyPin);
    return ExpectPin{pin, line.level()};
  }
  if (what == "serial") return ExpectSerial{line.text(TextUse::Bytes, "the serial text")};
  // The frame count must be a whole number from 0 to 1000000.
  if (what == "frames") return ExpectFrames{line.integer("frame count", 0, 1'000'000)};
  if (what == "var") return parseExpectVar(line);
  line.fail(fmt::format("unknown expectation '{}': use lcd, display, pin, serial, frames or var", showWritten(what)));
}

// Accepts the file name bare, or quoted and decoded as bytes.
StepAction parsePicture(LineReader& line) { return Picture{line.path("the picture's file name")}; }

// What reads the rest of a line once its keyword says it is this kind of step; kinds that share
// a keyword share the reader that tells them apart. One overload per kind of step, and none for
// kinds in general, so that a kind of step the grammar does not read cannot be built.
using RestOfLine = StepAction (*)(LineReader&);
RestOfLine readerOf(std::type_identity<SetPin>) { return parseSet; }
RestOfLine readerOf(std::type_identity<Press>) { return parsePress; }
RestOfLine readerOf(std::type_identity<Release>) { return parseRelease; }
RestOfLine readerOf(std::type_identity<SetSensor>) { return parseSet; }
RestOfLine readerOf(std::type_identity<SetAdc>) { return parseSet; }
RestOfLine readerOf(std::type_identity<Ds1621Absent>) { return parseDs1621; }
RestOfLine readerOf(std::type_identity<Ds1621Present>) { return parseDs1621; }
RestOfLine readerOf(std::type_identity<Ds1621Nack>) { return parseDs1621; }
RestOfLine readerOf(std::type_identity<Ds1621Stuck>) { return parseDs1621; }
RestOfLine readerOf(std::type_identity<LcdStuckBusy>) { return parseLcdFault; }
RestOfLine readerOf(std::type_identity<I2cHeldLow>) { return parseI2cFault; }
RestOfLine readerOf(std::type_identity<Send>) { return parseSend; }
RestOfLine readerOf(std::type_identity<SendError>) { return parseSendError; }
RestOfLine readerOf(std::type_identity<Wait>) { return parseWait; }
RestOfLine readerOf(std::type_identity<WaitSerial>) { return parseWaitSerial; }
RestOfLine readerOf(std::type_identity<WaitLcd>) { return parseWaitLcd; }
RestOfLine readerOf(std::type_identity<WaitPin>) { return parseWaitPin; }
RestOfLine readerOf(std::type_identity<WaitVar>) { return parseWaitVar; }
RestOfLine readerOf(std::type_identity<ExpectLcd>) { return parseExpect; }
RestOfLine readerOf(std::type_identity<ExpectDisplay>) { return parseExpect; }
RestOfLine readerOf(std::type_identity<ExpectPin>) { return parseExpect; }
RestOfLine readerOf(std::type_identity<ExpectSerial>) { return parseExpect; }
RestOfLine readerOf(std::type_identity<ExpectFrames>) { return parseExpect; }
RestOfLine readerOf(std::type_identity<ExpectVar>) { return parseExpect; }
RestOfLine readerOf(std::type_identity<SerialMark>) { return parseSerialMark; }
RestOfLine readerOf(std::type_identity<LogVar>) { return parseLog; }
RestOfLine readerOf(std::type_identity<LogLcd>) { return parseLog; }
RestOfLine readerOf(std::type_identity<LogPins>) { return parseLog; }
RestOfLine readerOf(std::type_identity<Picture>) { return parsePicture; }

// The keywords, each once, in the order of the kinds of step.
std::string stepKeywords() {
  std::vector<std::string_view> keywords;
  forEachStepKind([&]<class Kind>(std::type_identity<Kind>) {
    // The linear search keeps a keyword shared by several kinds to a single entry, placed where
    // its first kind comes.
    if (std::find(keywords.begin(), keywords.end(), Kind::kKeyword) == keywords.end()) {
      keywords.push_back(Kind::kKeyword);
    }
  });
  return fmt::format("{}", fmt::join(keywords, ", "));
}

// forEachStepKind visits every kind, but the !reader guard keeps the first kind whose keyword
// matches; if none matches, the error lists every keyword.
StepAction parseAction(LineReader& line) {
  const std::string keyword = line.word("a step");
  std::optional<RestOfLine> reader;
  forEachStepKind([&]<class Kind>(std::type_identity<Kind> kind) {
    if (!reader && Kind::kKeyword == keyword) {
      reader = readerOf(kind);
    }
  });
  if (!reader) {
    line.fail(fmt::format("unknown step '{}': the steps are {}", showWritten(keyword), stepKeywords()));
  }
  return (*reader)(line);
}

// done() runs after the action is read, so any token left over, such as an extra argument, is
// refused with the step's origin.
Step parseLine(const TokenizedLine& tokenized, StepOrigin origin) {
  LineReader line(tokenized.tokens, std::move(origin));
  StepAction action = parseAction(line);
  line.done();
  return Step{line.origin(), std::move(action)};
}

}  // namespace

Scenario parseScenario(std::string_view text, std::string_view fileName) {
  const std::string shownName = printableText(fileName);
  Scenario steps;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t newline = text.find('\n');
    const std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    const std::string where = fmt::format("{}:{}", shownName, lineNumber);
    TokenizedLine tokenized;
    try {
      tokenized = tokenizeLine(line);
    } catch (const TextError& error) {
      throw ScenarioError(fmt::format("{}: {}", where, error.what()));
    }
    if (tokenized.tokens.empty()) {
      continue;
    }
    steps.push_back(parseLine(tokenized, StepOrigin{where, showWritten(tokenized.source)}));
  }
  return steps;
}

// Reads the whole file in binary mode and hands the raw name to parseScenario, which makes it
// printable for messages.
Scenario loadScenario(const std::filesystem::path& file) {
  const std::string shownName = printableText(file.string());
  // A folder opens like a file here and reads as nothing, which would pass for an empty scenario.
  std::error_code error;
  // The error_code overload does not throw; if the check itself fails it returns false and the
  // open below reports the problem.
  if (std::filesystem::is_directory(file, error)) {
    throw ScenarioError(fmt::format("{}: is a folder, not a scenario file", shownName));
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw ScenarioError(fmt::format("{}: cannot open the scenario file", shownName));
  }
  std::string content;
  std::array<char, 64 * 1024> buffer{};
  // The last partial chunk fails read() but still has gcount() > 0, so it is appended; the next
  // attempt reads nothing and ends the loop.
  while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
    content.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
  }
  // Reaching end of file sets eof and fail; only bad marks a real read error.
  if (in.bad()) {
    throw ScenarioError(fmt::format("{}: cannot read the scenario file", shownName));
  }
  return parseScenario(content, file.string());
}

// Pins that set accepts first, then the sensor names, for messages.
std::string setInputNames() { return fmt::format("{}, {}", pinChoices(PinsAllowed::Inputs), kSetSensorNames); }

// "SW1=0" becomes the line "set SW1 0" and is parsed as a set step; only the first '=' splits, so
// the value may contain '=', and an empty name is refused.
Step parseSetting(std::string_view nameEqualsValue) {
  const std::string where = fmt::format("--set {}", showWritten(nameEqualsValue));
  const std::size_t equals = nameEqualsValue.find('=');
  if (equals == std::string_view::npos || equals == 0) {
    throw ScenarioError(fmt::format("{}: write NAME=VALUE, as in SW1=0, lm335=25 or battery=3.7", where));
  }
  const std::string_view name = nameEqualsValue.substr(0, equals);
  const std::string line = fmt::format("set {} {}", name, nameEqualsValue.substr(equals + 1));
  TokenizedLine tokenized;
  try {
    tokenized = tokenizeLine(line);
  } catch (const TextError& error) {
    throw ScenarioError(fmt::format("{}: {}", where, error.what()));
  }
  // The value is read like the rest of a set step, but it is no scenario line: a comment would
  // drop part of what was given without a word.
  if (tokenized.hadComment) {
    throw ScenarioError(fmt::format("{}: '#' would start a comment, which a --set value cannot hold", where));
  }
  // The name must come back as the second token, unquoted and unchanged: "a b=1" tokenizes to set,
  // a, b, 1, and "a" is not "a b", so it is refused.
  if (tokenized.tokens.size() < 2 || tokenized.tokens[1].quoted || tokenized.tokens[1].text != name) {
    throw ScenarioError(
        fmt::format("{}: the name '{}' is not one word: write NAME=VALUE, as in SW1=0", where, showWritten(name)));
  }
  // The origin names the --set option rather than a file line, so any later error points at the
  // option.
  return parseLine(tokenized, StepOrigin{where, showWritten(line)});
}

}  // namespace tarvik::runner
