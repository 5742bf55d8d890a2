// The bounds of a run (its steps, its charts) and the whole numbers the driver reads against them
// from its command line: plain decimal digits with a bound, so that no count can overflow the step
// arithmetic.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvik::sim {

// The most steps one run takes, and the highest step a saved state may be at: far beyond any run
// that ends in reasonable time, and small enough that a saved step plus a step count stays exact
// in the step counter and in the double time given to the blocks.
inline constexpr std::int64_t kMostSteps = 1'000'000'000'000;

// The most charts a library may hold; the driver asks for charts 1 to this one.
inline constexpr int kMostCharts = 64;

// A number written only with the digits 0 to 9 (no sign, no spaces, no base prefix, no exponent)
// and at most `most`; nothing when the text is anything else.
std::optional<std::int64_t> parseWholeNumber(std::string_view text, std::int64_t most);

}  // namespace tarvik::sim
