// Reading and writing numbers without allocating: from_chars to read, a whole-number path and
// fmt's compiled "{}" to write.
#include "number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/compile.h>
#include <fmt/format.h>

namespace tarvik::sim {

namespace {

bool sameWord(std::string_view text, std::string_view lowerWord) {
  if (text.size() != lowerWord.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lowerWord[i]) return false;
  }
  return true;
}

// A sign and up to 15 digits, the form most cells take, read without from_chars: the value is
// exact in a double, as from_chars would give it ("-0" too).
std::optional<double> exactWholeNumber(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  if (text.empty() || text.size() > 15) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  const auto magnitude = static_cast<double>(value);
  return negative ? -magnitude : magnitude;
}

// Below this, a whole double's shortest text is its integer digits, which fmt writes without an
// exponent; -0 keeps its sign and goes the general way.
constexpr double kWholeNumbersBelow = 1e15;

}  // namespace

std::optional<double> parseNumber(std::string_view text) {
  if (text.size() <= 4) {
    if (sameWord(text, "nan")) return std::numeric_limits<double>::quiet_NaN();
    if (sameWord(text, "inf") || sameWord(text, "+inf")) return std::numeric_limits<double>::infinity();
    if (sameWord(text, "-inf")) return -std::numeric_limits<double>::infinity();
  }
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);
  if (const auto whole = exactWholeNumber(text)) return *whole;
  double value = 0.0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || std::isnan(value) || std::isinf(value))
    return std::nullopt;
  return value;
}

std::optional<double> parseDecimalCommaNumber(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return parseNumber(text);
  if (text.find_first_of(".,", comma + 1) != std::string_view::npos || text.find('.') < comma) return std::nullopt;
  std::string pointed(text);
  pointed[comma] = '.';
  return parseNumber(pointed);
}

void appendWholeNumber(std::string& out, std::int64_t value) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, static_cast<std::size_t>(result.ptr - text));
}

void appendNumber(std::string& out, double value) {
  if (std::fabs(value) < kWholeNumbersBelow && value == std::trunc(value) && !(value == 0.0 && std::signbit(value))) {
    appendWholeNumber(out, static_cast<std::int64_t>(value));
    return;
  }
  char text[32];
  char* end = fmt::format_to(text, FMT_COMPILE("{}"), value);
  out.append(text, static_cast<std::size_t>(end - text));
}

}  // namespace tarvik::sim
