// Renders the visible LCD cells into dots and writes them with libpng.
#include "lcd_picture.h"

#include <png.h>

#include <fmt/format.h>

#include <stdexcept>
#include <vector>

#include "character_rom.h"

namespace tarvik::board {

namespace {

using Layout = LcdPictureLayout;

// A hollow box for codes the ROM table does not draw, so they are not mistaken for spaces.
constexpr GlyphRows kUnknownGlyph = {0x1F, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1F, 0x00};
constexpr GlyphRows kBlinkBlock = {0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F};

class Canvas {
 public:
  Canvas() : pixels_(static_cast<std::size_t>(Layout::kWidth * Layout::kHeight) * 3) {
    for (int y = 0; y < Layout::kHeight; ++y) {
      for (int x = 0; x < Layout::kWidth; ++x) {
        set(x, y, Layout::kBacklight);
      }
    }
  }

  void fillDot(int x0, int y0, Rgb colour) {
    for (int y = y0; y < y0 + Layout::kDotSize; ++y) {
      for (int x = x0; x < x0 + Layout::kDotSize; ++x) {
        set(x, y, colour);
      }
    }
  }

  [[nodiscard]] const std::vector<std::uint8_t>& pixels() const { return pixels_; }

 private:
  void set(int x, int y, Rgb colour) {
    const auto at = static_cast<std::size_t>((y * Layout::kWidth + x) * 3);
    pixels_[at] = colour.red;
    pixels_[at + 1] = colour.green;
    pixels_[at + 2] = colour.blue;
  }
  std::vector<std::uint8_t> pixels_;
};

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

void drawCell(Canvas& canvas, int row, int column, const GlyphRows& glyph) {
  for (int dotRow = 0; dotRow < 8; ++dotRow) {
    for (int dotColumn = 0; dotColumn < 5; ++dotColumn) {
      const bool lit = ((glyph[static_cast<std::size_t>(dotRow)] >> (4 - dotColumn)) & 1u) != 0;
      canvas.fillDot(Layout::dotX(column, dotColumn), Layout::dotY(row, dotRow),
                     lit ? Layout::kLitDot : Layout::kUnlitDot);
    }
  }
}

}  // namespace

void writeLcdPicture(const Hd44780& lcd, const std::filesystem::path& file) {
  Canvas canvas;
  for (int row = 0; row < Hd44780::kVisibleRows; ++row) {
    const auto codes = lcd.visibleRow(row);
    const int cursor = lcd.cursorColumn(row);
    for (int column = 0; column < Hd44780::kVisibleColumns; ++column) {
      GlyphRows glyph{};
      if (lcd.displayOn()) {
        glyph = glyphOf(lcd, codes[static_cast<std::size_t>(column)]);
        if (column == cursor && lcd.blinkOn()) {
          glyph = kBlinkBlock;
        } else if (column == cursor && lcd.cursorOn()) {
          glyph[7] = 0x1F;
        }
      }
      drawCell(canvas, row, column, glyph);
    }
  }

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(Layout::kWidth);
  image.height = static_cast<png_uint_32>(Layout::kHeight);
  image.format = PNG_FORMAT_RGB;
  const std::string name = file.string();
  if (png_image_write_to_file(&image, name.c_str(), 0, canvas.pixels().data(), 0, nullptr) == 0) {
    const std::string reason = image.message;
    png_image_free(&image);
    throw std::runtime_error(fmt::format("cannot write the LCD picture '{}': {}", name, reason));
  }
}

}  // namespace tarvik::board
