// Trace line layout.
#include "trace_line.h"

#include <fmt/format.h>

namespace tarvik::board {

std::string formatTraceTime(Nanoseconds at) {
  // Truncated, not rounded, so a line never shows a time later than the event.
  return fmt::format("{}.{:06} s", at / kSecond, (at % kSecond) / kMicrosecond);
}

std::string formatTraceLine(Nanoseconds at, std::string_view kind, std::string_view content) {
  return fmt::format("{:>14}  {:<6}{}\n", formatTraceTime(at), kind, content);
}

}  // namespace tarvik::board
