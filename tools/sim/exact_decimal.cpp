// Reading and comparing exact decimals.
#include "exact_decimal.h"

#include "wide_product.h"

namespace tarvik::sim {

std::optional<ExactDecimal> parseExactDecimal(std::string_view text) {
  ExactDecimal number;
  bool point = false;
  bool anyDigit = false;
  int trailingZeros = 0;  // held back until a non-zero digit shows they count
  for (char c : text) {
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    anyDigit = true;
    if (c == '0' && point) {
      ++trailingZeros;
      continue;
    }
    for (; trailingZeros > 0; --trailingZeros) {
      if (number.digits > ExactDecimal::kMostDigits / 10) return std::nullopt;
      number.digits *= 10;
      ++number.scale;
    }
    if (number.digits > (ExactDecimal::kMostDigits - static_cast<std::uint64_t>(c - '0')) / 10) return std::nullopt;
    number.digits = number.digits * 10 + static_cast<std::uint64_t>(c - '0');
    if (point) ++number.scale;
  }
  if (!anyDigit || number.scale > ExactDecimal::kMostScale) return std::nullopt;
  return number;
}

bool operator<(const ExactDecimal& a, const ExactDecimal& b) {
  // Both brought to the larger scale: at most 10^15 digits times 10^15.
  return WideProduct(a.digits) * powerOfTen(b.scale) < WideProduct(b.digits) * powerOfTen(a.scale);
}

}  // namespace tarvik::sim
