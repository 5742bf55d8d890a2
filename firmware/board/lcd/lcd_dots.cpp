// Which dots of the visible cells are lit.
#include "lcd_dots.h"

namespace tarvik::board {

namespace {

constexpr GlyphRows kUnknownGlyph = {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00};
constexpr GlyphRows kBlinkBlock = {0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F};

GlyphRows glyphOf(const Hd44780& lcd, std::uint8_t code) {
  if (isCgramCode(code)) {
    GlyphRows rows{};
    const std::size_t first = cgramGlyphIndex(code) * rows.size();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      rows[i] = lcd.cgram()[first + i];
    }
    return rows;
  }
  const GlyphRows* rom = romGlyph(code);
  return rom != nullptr ? *rom : kUnknownGlyph;
}

}  // namespace

VisibleDots visibleDots(const Hd44780& lcd) {
  VisibleDots dots;
  if (!lcd.displayOn()) {
    return dots;
  }
  for (int row = 0; row < Hd44780::kVisibleRows; ++row) {
    const auto codes = lcd.visibleRow(row);
    const int cursor = lcd.cursorColumn(row);
    for (int column = 0; column < Hd44780::kVisibleColumns; ++column) {
      GlyphRows glyph = glyphOf(lcd, codes[static_cast<std::size_t>(column)]);
      if (column == cursor && lcd.blinkOn()) {
        glyph = kBlinkBlock;
      } else if (column == cursor && lcd.cursorOn()) {
        glyph[7] = 0x1F;
      }
      dots.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = glyph;
    }
  }
  return dots;
}

}  // namespace tarvik::board
