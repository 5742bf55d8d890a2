// Paints the LCD's visible dots and writes them with libpng.
#include "lcd_picture.h"

#include <png.h>

#include <fmt/format.h>

#include <stdexcept>
#include <vector>

#include "lcd/lcd_dots.h"

namespace tarvik::board {

namespace {

using Layout = LcdPictureLayout;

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

}  // namespace

void writeLcdPicture(const Hd44780& lcd, const std::filesystem::path& file) {
  const VisibleDots dots = visibleDots(lcd);
  Canvas canvas;
  for (int row = 0; row < Hd44780::kVisibleRows; ++row) {
    for (int column = 0; column < Hd44780::kVisibleColumns; ++column) {
      for (int dotRow = 0; dotRow < 8; ++dotRow) {
        for (int dotColumn = 0; dotColumn < 5; ++dotColumn) {
          canvas.fillDot(Layout::dotX(column, dotColumn), Layout::dotY(row, dotRow),
                         dots.lit(row, column, dotRow, dotColumn) ? Layout::kLitDot : Layout::kUnlitDot);
        }
      }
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
