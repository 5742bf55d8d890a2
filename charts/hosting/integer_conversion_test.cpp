// Tests of the unsigned 16-bit conversion: truncation toward zero, the wrap modulo 65536, the
// values with no integer (NaN, infinities, past 64 bits) and when the conversion counts as lossy.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "integer_conversion.h"

namespace tarvik::chart {
namespace {

struct Case {
  double value;
  std::uint16_t result;
  bool lossy;
};

TEST(Uint16Conversion, TruncatesWrapsAndSaysWhenItLost) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {0.0, 0, false},
      {51.99, 51, false},  // a fraction is not an overflow
      {65535.0, 65535, false},
      {65536.0, 0, true},
      {65536.0 + 5.5, 5, true},
      {-0.5, 0, false},  // truncates to -0, which equals 0
      {-3.7, 65533, true},
      {-65536.0, 0, true},
      {std::nan(""), 0, true},
      {kInf, 0, true},  // no 64-bit integer: the top-bit integer, whose low bits are 0
      {-kInf, 0, true},
      {1e19, 0, true},
      {9007199254740993.0, 0, true},  // 2^53 + 1 rounds to 2^53, a multiple of 65536
      {4294967296.0 + 7.0, 7, true},
  };
  for (const auto& c : cases) {
    const auto converted = toUint16(c.value);
    EXPECT_EQ(converted.value, c.result) << c.value;
    EXPECT_EQ(converted.lossy, c.lossy) << c.value;
  }
}

}  // namespace
}  // namespace tarvik::chart
