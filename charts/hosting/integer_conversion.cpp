// Conversions of doubles to integer data types.
#include "integer_conversion.h"

#include <cmath>
#include <limits>

namespace tarvik::chart {

Uint16Conversion toUint16(double value) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  const double truncated = std::trunc(value);
  std::int64_t whole = std::numeric_limits<std::int64_t>::min();
  if (truncated >= -kTwoTo63 && truncated < kTwoTo63) whole = static_cast<std::int64_t>(truncated);
  // The low 16 bits, read as unsigned: the value modulo 65536.
  const auto result = static_cast<std::uint16_t>(static_cast<std::uint64_t>(whole) & 0xFFFFu);
  return {result, std::isnan(value) || static_cast<double>(result) != truncated};
}

}  // namespace tarvik::chart
