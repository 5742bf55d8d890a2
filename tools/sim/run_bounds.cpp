// Reading whole numbers against the run's bounds.
#include "run_bounds.h"

namespace tarvik::sim {

std::optional<std::int64_t> parseWholeNumber(std::string_view text, std::int64_t most) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Checked before multiplying, so that no text of digits can overflow on the way.
    if (value > most / 10 || value * 10 > most - digit) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace tarvik::sim
