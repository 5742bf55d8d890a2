// The range reduction of SeededRandom: rejection of the engine's last, partial block of values.
#include "seeded_random.h"

#include <stdexcept>
#include <string>

namespace tarvik::test_support {
namespace {

constexpr std::uint64_t kEngineValues = std::uint64_t{1} << 32;  // mt19937 gives 32-bit words

}  // namespace

std::uint32_t SeededRandom::below(std::uint64_t count) {
  if (count == 0 || count > kEngineValues) {
    throw std::invalid_argument("SeededRandom::below(" + std::to_string(count) + "): the count must be 1 to 2^32");
  }
  // The engine's values from `limit` up would fold onto the low end of the range and favour it.
  const std::uint64_t limit = kEngineValues - kEngineValues % count;
  for (;;) {
    const std::uint64_t draw = engine_();
    if (draw < limit) {
      return static_cast<std::uint32_t>(draw % count);
    }
  }
}

std::int64_t SeededRandom::betweenWide(std::int64_t low, std::int64_t high) {
  // Unsigned, so that the difference of two far-apart values cannot overflow.
  const std::uint64_t span = static_cast<std::uint64_t>(high) - static_cast<std::uint64_t>(low);
  if (high < low || span >= kEngineValues) {
    throw std::invalid_argument("SeededRandom::between(" + std::to_string(low) + ", " + std::to_string(high) +
                                "): the range must hold 1 to 2^32 values");
  }
  return low + static_cast<std::int64_t>(below(span + 1));
}

}  // namespace tarvik::test_support
