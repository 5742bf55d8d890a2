// Comparing and printing LCD screens.
#include "lcd_screen.h"

#include <fmt/format.h>

namespace tarvik::board {

bool looksTheSame(const LcdScreen& a, const LcdScreen& b) {
  if (!a.on || !b.on) {
    return a.on == b.on;
  }
  return a.rows == b.rows;
}

std::string describe(const LcdScreen& screen) {
  if (!screen.on) {
    return "display off";
  }
  return fmt::format("|{}|{}|", screen.rows[0], screen.rows[1]);
}

}  // namespace tarvik::board
