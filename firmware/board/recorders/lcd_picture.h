// The LCD as a person sees it, written as a PNG: 16 x 2 characters of 5 x 8 dots on a
// green-yellow backlight, lit dots dark, nothing lit while the display is off.
#pragma once

#include <cstdint>
#include <filesystem>

#include "lcd/hd44780.h"

namespace tarvik::board {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Where things are in the picture, so that readers of it can find a dot.
struct LcdPictureLayout {
  static constexpr int kDotSize = 4;
  static constexpr int kDotGap = 1;
  static constexpr int kCharacterGap = 5;
  static constexpr int kRowGap = 10;
  static constexpr int kMargin = 16;
  static constexpr int kDotPitch = kDotSize + kDotGap;
  static constexpr int kCharacterWidth = 5 * kDotPitch - kDotGap;
  static constexpr int kCharacterHeight = 8 * kDotPitch - kDotGap;
  static constexpr int kWidth =
      2 * kMargin + Hd44780::kVisibleColumns * kCharacterWidth + (Hd44780::kVisibleColumns - 1) * kCharacterGap;
  static constexpr int kHeight =
      2 * kMargin + Hd44780::kVisibleRows * kCharacterHeight + (Hd44780::kVisibleRows - 1) * kRowGap;

  static constexpr Rgb kBacklight{174, 204, 44};
  static constexpr Rgb kUnlitDot{160, 190, 38};
  static constexpr Rgb kLitDot{34, 48, 26};

  // Top-left pixel of a dot: character cell (row, column), dot (dotRow 0-7, dotColumn 0-4).
  static constexpr int dotX(int column, int dotColumn) {
    return kMargin + column * (kCharacterWidth + kCharacterGap) + dotColumn * kDotPitch;
  }
  static constexpr int dotY(int row, int dotRow) {
    return kMargin + row * (kCharacterHeight + kRowGap) + dotRow * kDotPitch;
  }
};

// Writes the picture of the dots the LCD shows (see lcd/lcd_dots.h); throws std::runtime_error
// naming the file when it cannot be written.
void writeLcdPicture(const Hd44780& lcd, const std::filesystem::path& file);

}  // namespace tarvik::board
