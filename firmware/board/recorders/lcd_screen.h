// What the LCD shows a user: the two visible rows as text, or nothing when the display is off.
// The trace reads it through a function so that it does not depend on how the LCD is modelled.
#pragma once

#include <array>
#include <functional>
#include <string>

namespace tarvik::board {

struct LcdScreen {
  bool on = false;
  // The 16 visible characters of each row, UTF-8.
  std::array<std::string, 2> rows;
};

// Two screens look the same if both are dark, or both are lit with the same text.
[[nodiscard]] bool looksTheSame(const LcdScreen& a, const LcdScreen& b);
// "|row 0|row 1|" or "display off".
[[nodiscard]] std::string describe(const LcdScreen& screen);

using LcdScreenSource = std::function<LcdScreen()>;

}  // namespace tarvik::board
