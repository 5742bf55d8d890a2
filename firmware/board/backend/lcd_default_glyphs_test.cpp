// An image whose folder supplies no glyph table: LCD_Char_1_Start loads nothing into the
// character generator memory.
#include <gtest/gtest.h>

#include "LCD_Char_1.h"
#include "LCD_Char_1_glyphs.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::board {
namespace {

TEST(LcdDefaultGlyphs, WithNoDesignFileTheComponentLoadsNoGlyphs) {
  EXPECT_EQ(LCD_Char_1_glyphTable, nullptr);
  ScopedBoard board;
  LCD_Char_1_Start();
  for (const auto byte : board->lcd.model.cgram()) {
    EXPECT_EQ(byte, 0);
  }
  EXPECT_TRUE(board->lcd.model.displayOn());
}

}  // namespace
}  // namespace tarvik::board
