// Virtual-time durations as people write them on the command line and in scenarios: a whole
// number and a unit (250us, 500ms, 10s, 2min, 1h), and the same durations shown back in messages.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/virtual_time.h"

namespace tarvik::runner {

// What a duration may look like, for error messages.
inline constexpr std::string_view kDurationForms = "a whole number followed by ns, us, ms, s, min or h (e.g. 500ms)";

// The duration, or a message saying what is wrong with the text.
std::variant<board::Nanoseconds, std::string> parseDuration(std::string_view text);

// The shortest exact form: "10s", "250us", "1500ms", "0s".
std::string formatDuration(board::Nanoseconds duration);

// An instant of the run, to the nanosecond: "1.250000000 s".
std::string formatInstant(board::Nanoseconds at);

}  // namespace tarvik::runner
