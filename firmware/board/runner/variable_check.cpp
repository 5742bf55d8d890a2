// Typed reading and comparison of image variables.
#include "variable_check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fmt/format.h>

#include "scenario/scenario_parser.h"
#include "scenario/text_escapes.h"

namespace tarvik::runner {
namespace {

using board::VariableType;

struct IntegerRange {
  std::string_view typeName;
  std::int64_t lowest;
  std::int64_t highest;
  unsigned bits;
};

std::optional<IntegerRange> integerRange(VariableType type) {
  switch (type) {
    case VariableType::U8: return IntegerRange{"uint8", 0, 255, 8};
    case VariableType::I8: return IntegerRange{"int8", -128, 127, 8};
    case VariableType::U16: return IntegerRange{"uint16", 0, 65535, 16};
    case VariableType::I16: return IntegerRange{"int16", -32768, 32767, 16};
    case VariableType::U32: return IntegerRange{"uint32", 0, 4294967295LL, 32};
    case VariableType::F32:
    case VariableType::Bytes: return std::nullopt;
  }
  return std::nullopt;
}

std::string_view typeName(const board::ImageVariable& variable) {
  if (auto range = integerRange(variable.type)) return range->typeName;
  return variable.type == VariableType::F32 ? "float" : "byte array";
}

unsigned widthOf(const board::ImageVariable& variable) {
  if (auto range = integerRange(variable.type)) return range->bits;
  return 32;  // a float; byte arrays have no bit pattern
}

// A number's bits, little-endian in memory.
std::uint32_t readBits(const board::ImageVariable& variable, const board::VariableMemory& memory) {
  std::array<std::byte, 4> bytes{};
  const std::size_t size = std::min(variable.size, bytes.size());
  memory.read(variable, std::span(bytes).first(size));
  std::uint32_t bits = 0;
  for (std::size_t i = size; i-- > 0;) {
    bits = bits << 8 | std::to_integer<std::uint32_t>(bytes[i]);
  }
  return bits;
}

bool isBitPattern(std::string_view text) {
  if (text.starts_with('-')) {
    text.remove_prefix(1);
  }
  return text.starts_with("0x") || text.starts_with("0X");
}

// `0x` and hexadecimal digits: the variable's bits as they lie in memory, so that 0xFF denotes
// -1 in an int8 and 0x7FC00000 a float's quiet NaN. Any number of digits, as long as the value
// fits the variable's width.
std::uint32_t bitPattern(std::string_view text, unsigned bits, const auto& fail) {
  if (text.starts_with('-')) {
    throw fail(fmt::format("'{}': a 0x bit pattern takes no sign", showWritten(text)));
  }
  const std::string_view digits = text.substr(2);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  const bool tooWide = error == std::errc::result_out_of_range;
  if (digits.empty() || end != digits.data() + digits.size() || (error != std::errc{} && !tooWide)) {
    throw fail(fmt::format("'{}' is not a 0x bit pattern", showWritten(text)));
  }
  if (tooWide || value >> bits != 0) {
    throw fail(fmt::format("the bit pattern '{}' is wider than its {} bits", showWritten(text), bits));
  }
  return static_cast<std::uint32_t>(value);
}

// A whole number written in decimal, in the type's range.
std::uint32_t integerBits(std::string_view text, const IntegerRange& range, const auto& fail) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < range.lowest || value > range.highest) {
    throw fail(fmt::format("'{}' is not a whole number from {} to {} (or 0x0 to 0x{:X})", showWritten(text),
                           range.lowest, range.highest, (std::int64_t{1} << range.bits) - 1));
  }
  const std::int64_t mask = (std::int64_t{1} << range.bits) - 1;
  return static_cast<std::uint32_t>(value & mask);
}

// An integer's value as its type reads the bits: negative for a signed type whose top bit is set.
std::int64_t integerValue(std::uint32_t bits, const IntegerRange& range) {
  std::int64_t value = bits;
  if (range.lowest < 0 && (bits >> (range.bits - 1)) != 0u) {
    value -= std::int64_t{1} << range.bits;
  }
  return value;
}

// What a variable holds, as a scenario would write it: its value, then its bit pattern.
std::string showValue(std::uint32_t bits, const board::ImageVariable& variable) {
  if (variable.type == VariableType::F32) {
    return fmt::format("{} (0x{:08X})", std::bit_cast<float>(bits), bits);
  }
  const IntegerRange range = *integerRange(variable.type);
  return fmt::format("{} (0x{:0{}X})", integerValue(bits, range), bits, range.bits / 4);
}

// A float NaN satisfies != only, as the processor's comparisons have it.
template <class Number>
bool compares(Comparison comparison, Number actual, Number expected) {
  switch (comparison) {
    case Comparison::Equal: return actual == expected;
    case Comparison::NotEqual: return actual != expected;
    case Comparison::Less: return actual < expected;
    case Comparison::LessOrEqual: return actual <= expected;
    case Comparison::Greater: return actual > expected;
    case Comparison::GreaterOrEqual: return actual >= expected;
  }
  return false;
}

bool ordersValues(Comparison comparison) {
  return comparison != Comparison::Equal && comparison != Comparison::NotEqual;
}

// What a number of a scenario says of the variable's bits: == and != compare a 0x pattern bit for
// bit (so that it names a NaN, or -0 apart from 0); an order compares the values the bits hold.
bool bitsCompare(const board::ImageVariable& variable, Comparison comparison, std::uint32_t actual,
                 std::uint32_t expected) {
  if (!ordersValues(comparison)) {
    return compares(comparison, actual, expected);
  }
  if (variable.type == VariableType::F32) {
    return compares(comparison, std::bit_cast<float>(actual), std::bit_cast<float>(expected));
  }
  const IntegerRange range = *integerRange(variable.type);
  return compares(comparison, integerValue(actual, range), integerValue(expected, range));
}

std::string readArray(const board::ImageVariable& variable, const board::VariableMemory& memory) {
  std::string bytes(variable.size, '\0');
  memory.read(variable, std::as_writable_bytes(std::span(bytes)));
  return bytes;
}

VariableCheck resolveValue(const board::ImageVariable& variable, std::string_view name, Comparison comparison,
                           const VariableValue& value, const StepOrigin& origin) {
  const auto fail = [&](std::string_view what) {
    return ScenarioError(fmt::format("{}: {} ({}): {}", origin.where, name, typeName(variable), what));
  };

  if (variable.type == VariableType::Bytes) {
    const auto* text = std::get_if<VariableText>(&value);
    if (text == nullptr) {
      throw fail("write its value as a text in double quotes");
    }
    if (text->bytes.size() > variable.size) {
      throw fail(fmt::format("{} bytes cannot hold the {} bytes of {}", variable.size, text->bytes.size(),
                             showWritten(quoteBytes(text->bytes))));
    }
    if (ordersValues(comparison)) {
      throw fail(
          fmt::format("a byte array has no order: compare it with == or !=, not {}", comparisonSymbol(comparison)));
    }
    return VariableCheck{&variable, comparison, text->bytes};
  }
  const auto* number = std::get_if<VariableNumber>(&value);
  if (number == nullptr) {
    throw fail("write its value as a number");
  }
  const std::string& text = number->text;
  if (isBitPattern(text)) {
    return VariableCheck{&variable, comparison, bitPattern(text, widthOf(variable), fail)};
  }
  if (variable.type == VariableType::F32) {
    float decimal = 0.0F;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), decimal);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(decimal)) {
      throw fail(fmt::format("'{}' is not a decimal number a float can hold", showWritten(text)));
    }
    return VariableCheck{&variable, comparison, decimal};
  }
  return VariableCheck{&variable, comparison, integerBits(text, *integerRange(variable.type), fail)};
}

}  // namespace

const board::ImageVariable& findVariable(std::string_view name, const StepOrigin& origin,
                                         board::ImageVariables variables) {
  if (!variables.unknownBecause().empty()) {
    throw ScenarioError(fmt::format("{}: cannot read the variable '{}': {}", origin.where, showWritten(name),
                                    variables.unknownBecause()));
  }
  const auto found =
      std::find_if(variables.begin(), variables.end(), [&](const board::ImageVariable& v) { return v.name == name; });
  if (found == variables.end()) {
    std::string known;
    for (const auto& v : variables) {
      known += fmt::format("{}{}", known.empty() ? "" : ", ", v.name);
    }
    throw ScenarioError(fmt::format("{}: the image has no variable '{}' (it has: {})", origin.where, showWritten(name),
                                    known.empty() ? "none" : known));
  }
  return *found;
}

VariableCheck resolveVariable(const ExpectVar& step, const StepOrigin& origin, board::ImageVariables variables) {
  return resolveValue(findVariable(step.name, origin, variables), step.name, Comparison::Equal, step.value, origin);
}

VariableCheck resolveVariable(const WaitVar& step, const StepOrigin& origin, board::ImageVariables variables) {
  return resolveValue(findVariable(step.name, origin, variables), step.name, step.comparison, step.value, origin);
}

void checkScenarioVariables(const Scenario& scenario, board::ImageVariables variables) {
  for (const Step& step : scenario) {
    if (const auto* expect = std::get_if<ExpectVar>(&step.action)) {
      resolveVariable(*expect, step.origin, variables);
    } else if (const auto* wait = std::get_if<WaitVar>(&step.action)) {
      resolveVariable(*wait, step.origin, variables);
    } else if (const auto* log = std::get_if<LogVar>(&step.action)) {
      findVariable(log->name, step.origin, variables);
    }
  }
}

std::optional<std::string> compareVariable(const VariableCheck& check, const board::VariableMemory& memory) {
  const board::ImageVariable& variable = *check.variable;
  if (const auto* bits = std::get_if<std::uint32_t>(&check.expected)) {
    if (bitsCompare(variable, check.comparison, readBits(variable, memory), *bits)) return std::nullopt;
    return showVariable(variable, memory);
  }
  if (const auto* value = std::get_if<float>(&check.expected)) {
    if (compares(check.comparison, std::bit_cast<float>(readBits(variable, memory)), *value)) return std::nullopt;
    return showVariable(variable, memory);
  }
  const std::string& expected = std::get<std::string>(check.expected);
  const std::string actual = readArray(variable, memory);
  // The array holds the text, then a NUL unless the text fills it.
  const bool holds = actual.compare(0, expected.size(), expected) == 0 &&
                     (expected.size() == actual.size() || actual[expected.size()] == '\0');
  if (holds == (check.comparison == Comparison::Equal)) return std::nullopt;
  return showVariable(variable, memory);
}

std::string showVariable(const board::ImageVariable& variable, const board::VariableMemory& memory) {
  if (variable.type != VariableType::Bytes) {
    return showValue(readBits(variable, memory), variable);
  }
  const std::string actual = readArray(variable, memory);
  const std::size_t shown = actual.find_last_not_of('\0');
  return quoteBytes(actual.substr(0, shown == std::string::npos ? 0 : shown + 1));
}

}  // namespace tarvik::runner
