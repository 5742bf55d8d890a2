// The layout of one trace line: virtual time in seconds with microseconds, a short kind, the
// content. Fixed widths keep columns aligned so that traces diff cleanly.
#pragma once

#include <string>
#include <string_view>

#include "core/virtual_time.h"

namespace tarvik::board {

// "1.234567 s": the time as lines show it, without their padding.
[[nodiscard]] std::string formatTraceTime(Nanoseconds at);

// "    1.234567 s  lcd   |Temp : 23 °C    |Tension : 3.7 V |\n"
[[nodiscard]] std::string formatTraceLine(Nanoseconds at, std::string_view kind, std::string_view content);

}  // namespace tarvik::board
