// Random numbers for seeded tests that are the same for a given seed with every standard library.
// std::mt19937's output is fixed by the C++ standard, but the std distributions are not: each library
// maps the engine's output onto a range its own way, so a seed that found a fault with one library
// would replay something else with another. The mapping onto a range is therefore ours: a draw is
// kept only when it lies below the largest multiple of the range's size that the engine reaches,
// then reduced modulo that size, so that every value of the range is equally likely.
#pragma once

#include <concepts>
#include <cstdint>
#include <random>

namespace tarvik::test_support {

class SeededRandom {
 public:
  explicit SeededRandom(std::uint32_t seed) : engine_(seed) {}

  // Uniform in [0, count); count from 1 to 2^32.
  std::uint32_t below(std::uint64_t count);

  // Uniform in [low, high]; at most 2^32 values.
  template <std::integral T>
  T between(T low, T high) {
    return static_cast<T>(betweenWide(static_cast<std::int64_t>(low), static_cast<std::int64_t>(high)));
  }

  // True once in `n` draws on average.
  bool oneIn(std::uint32_t n) { return below(n) == 0; }

 private:
  std::int64_t betweenWide(std::int64_t low, std::int64_t high);

  std::mt19937 engine_;
};

}  // namespace tarvik::test_support
