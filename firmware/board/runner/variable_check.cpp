// Typed reading and comparison of image variables.
#include "variable_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fmt/format.h>

#include "scenario_parser.h"
#include "text_escapes.h"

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

std::uint32_t readBits(const board::ImageVariable& variable) {
  switch (variable.type) {
    case VariableType::U8:
    case VariableType::I8: return *static_cast<const volatile std::uint8_t*>(variable.address);
    case VariableType::U16:
    case VariableType::I16: return *static_cast<const volatile std::uint16_t*>(variable.address);
    case VariableType::U32: return *static_cast<const volatile std::uint32_t*>(variable.address);
    case VariableType::F32:
    case VariableType::Bytes: break;
  }
  return 0;
}

// A whole number, decimal or 0x hexadecimal; hexadecimal gives the bit pattern, so that 0xFF
// denotes -1 in an int8.
std::uint32_t integerBits(std::string_view text, const IntegerRange& range, const std::string& fail) {
  const bool hex = text.starts_with("0x") || text.starts_with("0X");
  std::int64_t value = 0;
  const std::string_view digits = hex ? text.substr(2) : text;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
  if (error != std::errc{} || end != digits.data() + digits.size()) {
    throw ScenarioError(fail);
  }
  const std::int64_t mask = (std::int64_t{1} << range.bits) - 1;
  if (hex ? (value < 0 || value > mask) : (value < range.lowest || value > range.highest)) {
    throw ScenarioError(fail);
  }
  return static_cast<std::uint32_t>(value & mask);
}

std::string showInteger(std::uint32_t bits, const board::ImageVariable& variable) {
  const IntegerRange range = *integerRange(variable.type);
  std::int64_t value = bits;
  if (range.lowest < 0 && (bits >> (range.bits - 1)) != 0u) {
    value -= std::int64_t{1} << range.bits;
  }
  return fmt::format("{} (0x{:0{}X})", value, bits, range.bits / 4);
}

}  // namespace

VariableCheck resolveVariable(const ExpectVar& step, const StepOrigin& origin,
                              std::span<const board::ImageVariable> variables) {
  const auto found = std::find_if(variables.begin(), variables.end(),
                                  [&](const board::ImageVariable& v) { return v.name == step.name; });
  if (found == variables.end()) {
    std::string known;
    for (const auto& v : variables) {
      known += fmt::format("{}{}", known.empty() ? "" : ", ", v.name);
    }
    throw ScenarioError(fmt::format("{}: the image has no variable '{}' (it has: {})", origin.where, step.name,
                                    known.empty() ? "none" : known));
  }
  const board::ImageVariable& variable = *found;
  const auto fail = [&](std::string_view what) {
    return ScenarioError(fmt::format("{}: {} ({}): {}", origin.where, step.name, typeName(variable), what));
  };

  if (variable.type == VariableType::Bytes) {
    const auto* text = std::get_if<ExpectVar::Text>(&step.value);
    if (text == nullptr) {
      throw fail("write its value as a text in double quotes");
    }
    if (text->bytes.size() > variable.count) {
      throw fail(fmt::format("{} bytes cannot hold the {} bytes of {}", variable.count, text->bytes.size(),
                             quoteBytes(text->bytes)));
    }
    return VariableCheck{&variable, text->bytes};
  }
  const auto* number = std::get_if<ExpectVar::Number>(&step.value);
  if (number == nullptr) {
    throw fail("write its value as a number");
  }
  if (variable.type == VariableType::F32) {
    float value = 0.0F;
    const std::string& text = number->text;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
      throw fail(fmt::format("'{}' is not a decimal number a float can hold", text));
    }
    return VariableCheck{&variable, value};
  }
  const IntegerRange range = *integerRange(variable.type);
  const std::uint32_t bits = integerBits(
      number->text, range,
      fmt::format("{}: {} ({}): '{}' is not a whole number from {} to {} (or 0x0 to 0x{:X})", origin.where,
                  step.name, range.typeName, number->text, range.lowest, range.highest,
                  (std::int64_t{1} << range.bits) - 1));
  return VariableCheck{&variable, bits};
}

void checkScenarioVariables(const Scenario& scenario, std::span<const board::ImageVariable> variables) {
  for (const Step& step : scenario) {
    if (const auto* expect = std::get_if<ExpectVar>(&step.action)) {
      resolveVariable(*expect, step.origin, variables);
    }
  }
}

std::optional<std::string> compareVariable(const VariableCheck& check) {
  const board::ImageVariable& variable = *check.variable;
  if (const auto* bits = std::get_if<std::uint32_t>(&check.expected)) {
    const std::uint32_t actual = readBits(variable);
    if (actual == *bits) return std::nullopt;
    return showInteger(actual, variable);
  }
  if (const auto* value = std::get_if<float>(&check.expected)) {
    const float actual = *static_cast<const volatile float*>(variable.address);
    if (actual == *value) return std::nullopt;
    return fmt::format("{}", actual);
  }
  const std::string& expected = std::get<std::string>(check.expected);
  const auto* bytes = static_cast<const volatile std::uint8_t*>(variable.address);
  std::string actual(variable.count, '\0');
  for (std::size_t i = 0; i < variable.count; ++i) {
    actual[i] = static_cast<char>(bytes[i]);
  }
  // The array holds the text, then a NUL unless the text fills it.
  const bool holds = actual.compare(0, expected.size(), expected) == 0 &&
                     (expected.size() == actual.size() || actual[expected.size()] == '\0');
  if (holds) return std::nullopt;
  const std::size_t shown = actual.find_last_not_of('\0');
  return quoteBytes(actual.substr(0, shown == std::string::npos ? 0 : shown + 1));
}

}  // namespace tarvik::runner
