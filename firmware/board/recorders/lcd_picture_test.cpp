// The LCD picture read back from the PNG: its size, the dots of known glyphs, CGRAM glyphs,
// unknown codes, a blank panel when the display is off, and a clear error for a bad path.
#include "lcd_picture.h"

#include <png.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "LCD_Char_1.h"
#include "scratch_directory.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::board {
namespace {

using Layout = LcdPictureLayout;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  [[nodiscard]] Rgb at(int x, int y) const {
    const auto i = static_cast<std::size_t>((y * width + x) * 3);
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }
  [[nodiscard]] bool dotLit(int row, int column, int dotRow, int dotColumn) const {
    return at(Layout::dotX(column, dotColumn) + 1, Layout::dotY(row, dotRow) + 1) == Layout::kLitDot;
  }
};

Picture readPng(const std::filesystem::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, file.c_str()) == 0) {
    ADD_FAILURE() << "cannot read " << file << ": " << image.message;
    return {};
  }
  image.format = PNG_FORMAT_RGB;
  Picture picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  picture.pixels.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) == 0) {
    ADD_FAILURE() << "cannot decode " << file << ": " << image.message;
  }
  return picture;
}

class LcdPictureTest : public ::testing::Test {
 protected:
  LcdPictureTest() { LCD_Char_1_Start(); }

  Picture snapshot() {
    writeLcdPicture(board->lcd.model, file_);
    return readPng(file_);
  }

  ScopedBoard board;
  test_support::ScratchDirectory scratch_;
  std::filesystem::path file_ = scratch_ / "lcd.png";
};

TEST_F(LcdPictureTest, ShowsTheDotsOfEachCharacterAtItsPlace) {
  LCD_Char_1_Position(1, 3);
  LCD_Char_1_PutChar('T');  // top row 0x1F, then the middle column only
  LCD_Char_1_PutChar(static_cast<char8>(0xDF));
  const Picture picture = snapshot();
  ASSERT_EQ(picture.width, Layout::kWidth);
  ASSERT_EQ(picture.height, Layout::kHeight);
  for (int dotColumn = 0; dotColumn < 5; ++dotColumn) {
    EXPECT_TRUE(picture.dotLit(1, 3, 0, dotColumn));
  }
  EXPECT_TRUE(picture.dotLit(1, 3, 6, 2));
  EXPECT_FALSE(picture.dotLit(1, 3, 6, 0));
  // Degree sign: a small ring in the top-left corner.
  EXPECT_TRUE(picture.dotLit(1, 4, 1, 0));
  EXPECT_FALSE(picture.dotLit(1, 4, 1, 1));
  EXPECT_FALSE(picture.dotLit(1, 4, 4, 0));
  // Blank cells, gaps and margins show the backlight or unlit dots only.
  EXPECT_FALSE(picture.dotLit(0, 3, 0, 0));
  EXPECT_EQ(picture.at(0, 0), Layout::kBacklight);
  EXPECT_EQ(picture.at(Layout::dotX(3, 0) + Layout::kDotSize, Layout::dotY(1, 0)), Layout::kBacklight);
}

TEST_F(LcdPictureTest, DrawsCgramGlyphsFromCgramAndUnknownCodesAsAHollowBox) {
  // Glyph 7 of the loaded set is the full cell.
  LCD_Char_1_PutChar(7);
  LCD_Char_1_PutChar(static_cast<char8>(0xB1));
  const Picture picture = snapshot();
  for (int dotRow = 0; dotRow < 8; ++dotRow) {
    EXPECT_TRUE(picture.dotLit(0, 0, dotRow, 4));
  }
  EXPECT_TRUE(picture.dotLit(0, 1, 0, 0));
  EXPECT_TRUE(picture.dotLit(0, 1, 6, 4));
  EXPECT_FALSE(picture.dotLit(0, 1, 3, 2));
}

TEST_F(LcdPictureTest, ShowsTheCursorAsItsUnderline) {
  LCD_Char_1_WriteControl(0x0E);
  LCD_Char_1_Position(0, 5);
  const Picture picture = snapshot();
  EXPECT_TRUE(picture.dotLit(0, 5, 7, 0));
  EXPECT_FALSE(picture.dotLit(0, 5, 6, 0));
  EXPECT_FALSE(picture.dotLit(0, 4, 7, 0));
}

TEST_F(LcdPictureTest, AnOffDisplayLightsNoDotButKeepsItsText) {
  LCD_Char_1_PrintString("HELLO");
  LCD_Char_1_Sleep();
  const Picture picture = snapshot();
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      ASSERT_NE(picture.at(x, y), Layout::kLitDot) << x << "," << y;
    }
  }
  LCD_Char_1_Wakeup();
  EXPECT_TRUE(snapshot().dotLit(0, 0, 0, 0));  // H
}

TEST_F(LcdPictureTest, AFileThatCannotBeWrittenIsAnErrorNamingIt) {
  const auto bad = scratch_ / "no_such_dir" / "lcd.png";
  try {
    writeLcdPicture(board->lcd.model, bad);
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(bad.string()), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace tarvik::board
