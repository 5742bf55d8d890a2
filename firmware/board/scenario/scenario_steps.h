// The steps of a scenario as the parser hands them to the engine: one small struct per kind of
// step, already checked, with the file and line they came from so that failures can point there.
// Each kind names the keyword its line starts with; several kinds may share one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "core/virtual_time.h"
#include "core/wires.h"

namespace tarvik::runner {

using board::Nanoseconds;
using board::Wire;

inline constexpr Nanoseconds kDefaultTimeout = 10 * board::kSecond;

enum class Sensor : std::uint8_t { Lm335, Battery, Ds1621 };
enum class Converter : std::uint8_t { AdcSar1, AdcSarBat };

// How `wait-var` compares a variable with its value: ==, !=, <, <=, > or >=.
enum class Comparison : std::uint8_t { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

// A variable's value as a scenario writes it, checked against the variable's type once the image
// is known: a number (decimal, or a 0x bit pattern), or a text for a byte array.
struct VariableNumber {
  std::string text;
  friend bool operator==(const VariableNumber&, const VariableNumber&) = default;
};
struct VariableText {
  std::string bytes;
  friend bool operator==(const VariableText&, const VariableText&) = default;
};
using VariableValue = std::variant<VariableNumber, VariableText>;

struct SetPin {
  static constexpr std::string_view kKeyword = "set";
  Wire pin;
  bool level;
  friend bool operator==(const SetPin&, const SetPin&) = default;
};
// Pressed reads 0; with a duration the button is released again after it, the scenario waiting.
struct Press {
  static constexpr std::string_view kKeyword = "press";
  Wire pin;
  std::optional<Nanoseconds> holdFor;
  friend bool operator==(const Press&, const Press&) = default;
};
struct Release {
  static constexpr std::string_view kKeyword = "release";
  Wire pin;
  friend bool operator==(const Release&, const Release&) = default;
};
struct SetSensor {
  static constexpr std::string_view kKeyword = "set";
  Sensor sensor;
  double value;  // degrees Celsius or volts
  friend bool operator==(const SetSensor&, const SetSensor&) = default;
};
// No count gives the converter back to its sensor.
struct SetAdc {
  static constexpr std::string_view kKeyword = "set";
  Converter converter;
  std::optional<int> count;
  friend bool operator==(const SetAdc&, const SetAdc&) = default;
};
struct Ds1621Absent {
  static constexpr std::string_view kKeyword = "ds1621";
  friend bool operator==(const Ds1621Absent&, const Ds1621Absent&) = default;
};
struct Ds1621Present {
  static constexpr std::string_view kKeyword = "ds1621";
  friend bool operator==(const Ds1621Present&, const Ds1621Present&) = default;
};
struct Ds1621Nack {
  static constexpr std::string_view kKeyword = "ds1621";
  int byte;
  friend bool operator==(const Ds1621Nack&, const Ds1621Nack&) = default;
};
struct Ds1621Stuck {
  static constexpr std::string_view kKeyword = "ds1621";
  friend bool operator==(const Ds1621Stuck&, const Ds1621Stuck&) = default;
};
struct LcdStuckBusy {
  static constexpr std::string_view kKeyword = "lcd";
  bool on;
  friend bool operator==(const LcdStuckBusy&, const LcdStuckBusy&) = default;
};
struct I2cHeldLow {
  static constexpr std::string_view kKeyword = "i2c";
  bool on;
  friend bool operator==(const I2cHeldLow&, const I2cHeldLow&) = default;
};
struct Send {
  static constexpr std::string_view kKeyword = "send";
  std::string bytes;
  friend bool operator==(const Send&, const Send&) = default;
};
struct SendError {
  static constexpr std::string_view kKeyword = "send-error";
  friend bool operator==(const SendError&, const SendError&) = default;
};
struct Wait {
  static constexpr std::string_view kKeyword = "wait";
  Nanoseconds duration;
  friend bool operator==(const Wait&, const Wait&) = default;
};
struct WaitSerial {
  static constexpr std::string_view kKeyword = "wait-serial";
  std::string bytes;
  Nanoseconds timeout;
  friend bool operator==(const WaitSerial&, const WaitSerial&) = default;
};
struct WaitLcd {
  static constexpr std::string_view kKeyword = "wait-lcd";
  int row;
  std::string codes;
  Nanoseconds timeout;
  friend bool operator==(const WaitLcd&, const WaitLcd&) = default;
};
struct WaitPin {
  static constexpr std::string_view kKeyword = "wait-pin";
  Wire pin;
  bool level;
  Nanoseconds timeout;
  friend bool operator==(const WaitPin&, const WaitPin&) = default;
};
// Without a timeout it waits as long as the run lasts.
struct WaitVar {
  static constexpr std::string_view kKeyword = "wait-var";
  std::string name;
  Comparison comparison;
  VariableValue value;
  std::optional<Nanoseconds> timeout;
  friend bool operator==(const WaitVar&, const WaitVar&) = default;
};
struct ExpectLcd {
  static constexpr std::string_view kKeyword = "expect";
  int row;
  std::string codes;  // at most 16; padded with spaces when compared
  friend bool operator==(const ExpectLcd&, const ExpectLcd&) = default;
};
struct ExpectDisplay {
  static constexpr std::string_view kKeyword = "expect";
  bool on;
  friend bool operator==(const ExpectDisplay&, const ExpectDisplay&) = default;
};
struct ExpectPin {
  static constexpr std::string_view kKeyword = "expect";
  Wire pin;
  bool level;
  friend bool operator==(const ExpectPin&, const ExpectPin&) = default;
};
struct ExpectSerial {
  static constexpr std::string_view kKeyword = "expect";
  std::string bytes;
  friend bool operator==(const ExpectSerial&, const ExpectSerial&) = default;
};
struct ExpectFrames {
  static constexpr std::string_view kKeyword = "expect";
  int count;
  friend bool operator==(const ExpectFrames&, const ExpectFrames&) = default;
};
struct ExpectVar {
  static constexpr std::string_view kKeyword = "expect";
  using Number = VariableNumber;
  using Text = VariableText;
  std::string name;
  VariableValue value;
  friend bool operator==(const ExpectVar&, const ExpectVar&) = default;
};
// Moves the serial mark to the end of what has been sent, checking nothing.
struct SerialMark {
  static constexpr std::string_view kKeyword = "serial-mark";
  friend bool operator==(const SerialMark&, const SerialMark&) = default;
};
// What the board or the image shows now, written on standard error and into the trace.
struct LogVar {
  static constexpr std::string_view kKeyword = "log";
  std::string name;
  friend bool operator==(const LogVar&, const LogVar&) = default;
};
struct LogLcd {
  static constexpr std::string_view kKeyword = "log";
  friend bool operator==(const LogLcd&, const LogLcd&) = default;
};
struct LogPins {
  static constexpr std::string_view kKeyword = "log";
  friend bool operator==(const LogPins&, const LogPins&) = default;
};
struct Picture {
  static constexpr std::string_view kKeyword = "picture";
  std::filesystem::path file;
  friend bool operator==(const Picture&, const Picture&) = default;
};

using StepAction = std::variant<SetPin, Press, Release, SetSensor, SetAdc, Ds1621Absent, Ds1621Present, Ds1621Nack,
                                Ds1621Stuck, LcdStuckBusy, I2cHeldLow, Send, SendError, Wait, WaitSerial, WaitLcd,
                                WaitPin, WaitVar, ExpectLcd, ExpectDisplay, ExpectPin, ExpectSerial, ExpectFrames,
                                ExpectVar, SerialMark, LogVar, LogLcd, LogPins, Picture>;

// Calls `visit(std::type_identity<T>{})` for each kind of step T, in the variant's order, so that
// tables over the kinds of step are made from the variant and cannot miss one.
template <class Visit>
constexpr void forEachStepKind(Visit&& visit) {
  [&]<class... Kinds>(std::type_identity<std::variant<Kinds...>>) {
    (visit(std::type_identity<Kinds>{}), ...);
  }(std::type_identity<StepAction>{});
}

// Where a step came from: "file:line", or the command-line option that gave it.
struct StepOrigin {
  std::string where;
  std::string source;  // the step as written, without its comment, made safe to show (showWritten)
  friend bool operator==(const StepOrigin&, const StepOrigin&) = default;
};

struct Step {
  StepOrigin origin;
  StepAction action;
  friend bool operator==(const Step&, const Step&) = default;
};

using Scenario = std::vector<Step>;

// The operator as a scenario writes it.
constexpr std::string_view comparisonSymbol(Comparison comparison) {
  switch (comparison) {
    case Comparison::Equal: return "==";
    case Comparison::NotEqual: return "!=";
    case Comparison::Less: return "<";
    case Comparison::LessOrEqual: return "<=";
    case Comparison::Greater: return ">";
    case Comparison::GreaterOrEqual: return ">=";
  }
  return "?";
}

}  // namespace tarvik::runner
