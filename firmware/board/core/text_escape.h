// Bytes shown as text the way scenarios write them, so that a trace line or a failure message
// can be pasted into a scenario's `expect serial "..."` unchanged.
#pragma once

#include <string>
#include <string_view>

namespace tarvik::board {

// Printable ASCII stays as it is; \r \n \t \\ \" get their escapes and every other byte is
// \xHH with two upper-case hex digits.
[[nodiscard]] std::string escapeText(std::string_view bytes);

}  // namespace tarvik::board
