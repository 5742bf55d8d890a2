// A user glyph's dot pattern drawn in text, two dot rows to a character with half blocks, so
// that a person sees on screen what a circled digit on the LCD stands for.
#pragma once

#include <array>
#include <string>

#include "lcd/character_rom.h"

namespace tarvik::board::live {

inline constexpr int kGlyphTextRows = 4;
inline constexpr int kGlyphTextColumns = 5;

// Four rows of five characters, UTF-8: " ", "▀" (upper dot), "▄" (lower dot) or "█" (both).
[[nodiscard]] std::array<std::string, kGlyphTextRows> glyphDots(const GlyphRows& glyph);

}  // namespace tarvik::board::live
