// An unsigned integer wide enough for the products of exact decimals and step counts (up to about
// 10^30, where 64 bits end near 1.8 x 10^19).
#pragma once

#include <cstdint>

namespace tarvik::sim {

__extension__ typedef unsigned __int128 WideProduct;

// 10^exponent, for exponents 0 to 30.
constexpr WideProduct powerOfTen(int exponent) {
  WideProduct power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

}  // namespace tarvik::sim
