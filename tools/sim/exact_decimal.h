// A decimal number of seconds as the user wrote it, kept exact: its significant digits and the
// power of ten they are divided by. Step times and time windows are compared and multiplied in
// these, so that step 4 at 0.1 s is written 0.3, not the binary 0.30000000000000004.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvik::sim {

struct ExactDecimal {
  // Bounds that keep every product the driver forms (a step count up to 10^12 times the digits,
  // the digits times a power of ten up to the scale) within 128 bits.
  static constexpr std::uint64_t kMostDigits = 999'999'999'999'999;  // 15 significant digits
  static constexpr int kMostScale = 15;

  std::uint64_t digits = 0;  // the value is digits / 10^scale, with no trailing zero in digits
  int scale = 0;             // decimals, 0 to kMostScale

  bool isZero() const { return digits == 0; }
};

// Digits with at most one decimal point (`10`, `0.25`, `.5`, `3.`); no sign, exponent or space.
// Nothing for any other text, or past 15 significant digits or 15 decimals.
std::optional<ExactDecimal> parseExactDecimal(std::string_view text);

// Whether a is less than b.
bool operator<(const ExactDecimal& a, const ExactDecimal& b);

}  // namespace tarvik::sim
