// The dots a person sees on the panel: for each visible cell, which of its 5 x 8 dots are lit,
// from the display RAM, the character generator (ROM and CGRAM), the cursor and the display's
// on/off state. Pictures and views draw these dots; the model decides which are lit.
#pragma once

#include <array>

#include "character_rom.h"
#include "hd44780.h"

namespace tarvik::board {

struct VisibleDots {
  // cells[row][column]: the cell's dot rows, as in the character generator.
  std::array<std::array<GlyphRows, Hd44780::kVisibleColumns>, Hd44780::kVisibleRows> cells{};

  [[nodiscard]] bool lit(int row, int column, int dotRow, int dotColumn) const {
    const GlyphRows& glyph = cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    return ((glyph[static_cast<std::size_t>(dotRow)] >> (4 - dotColumn)) & 1u) != 0;
  }
};

// A code the ROM table does not draw shows as a hollow box, so that it is not mistaken for a
// space. The cursor shows as its underline; a blinking cursor as the whole cell lit, the first
// half of its blink period. Nothing is lit while the display is off.
[[nodiscard]] VisibleDots visibleDots(const Hd44780& lcd);

}  // namespace tarvik::board
