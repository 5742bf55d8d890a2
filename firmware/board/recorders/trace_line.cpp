// Trace line layout.
#include "trace_line.h"

#include <fmt/format.h>

namespace tarvik::board {

std::string formatTraceLine(Nanoseconds at, std::string_view kind, std::string_view content) {
  // Truncated, not rounded, so a line never shows a time later than the event.
  return fmt::format("{:>5}.{:06} s  {:<6}{}\n", at / kSecond, (at % kSecond) / kMicrosecond, kind, content);
}

}  // namespace tarvik::board
