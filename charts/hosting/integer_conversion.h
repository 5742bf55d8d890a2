// Conversions of doubles to integer data types as the chart code does them: defined for every
// double (NaN, infinities, values out of range), and saying whether the conversion lost anything,
// so that the caller can raise the overflow diagnostic.
#pragma once

#include <cstdint>

namespace tarvik::chart {

struct Uint16Conversion {
  std::uint16_t value = 0;
  bool lossy = false;  // the result differs from the value truncated toward zero, or it was NaN
};

// Truncates toward zero to a signed 64-bit integer (NaN, or a truncation that does not fit, gives
// the integer with only its top bit set) and keeps its low 16 bits: 65541.5 gives 5, -3.7 gives
// 65533, NaN gives 0.
Uint16Conversion toUint16(double value);

}  // namespace tarvik::chart
