// Virtual time of the board: nanoseconds since reset, and the units scenarios and models use.
#pragma once

#include <cstdint>
#include <limits>

namespace tarvik::board {

using Nanoseconds = std::int64_t;

inline constexpr Nanoseconds kNanosecond = 1;
inline constexpr Nanoseconds kMicrosecond = 1'000;
inline constexpr Nanoseconds kMillisecond = 1'000'000;
inline constexpr Nanoseconds kSecond = 1'000'000'000;
inline constexpr Nanoseconds kNever = std::numeric_limits<Nanoseconds>::max();

}  // namespace tarvik::board
