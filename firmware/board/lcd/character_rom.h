// The character set of the HD44780U with the A00 (Japanese standard) ROM: the 5 x 8 dot
// patterns the picture draws, and the text a person reads on the module for each code.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tarvik::board {

// Eight dot rows, top first; in each row bit 4 is the leftmost dot, bit 0 the rightmost. Row 7
// is the cursor line, blank in every ROM pattern.
using GlyphRows = std::array<std::uint8_t, 8>;

// Codes 0x00 to 0x0F show the eight glyphs of character generator RAM (twice over).
constexpr bool isCgramCode(std::uint8_t code) { return code < 0x10; }
constexpr std::size_t cgramGlyphIndex(std::uint8_t code) { return code & 0x07u; }

// The ROM pattern of `code`, or nullptr when this table holds none: it holds 0x20 to 0x7F and
// the degree sign 0xDF.
const GlyphRows* romGlyph(std::uint8_t code);

// The code as a person reads it on an A00 module, in UTF-8: ASCII except 0x5C "¥", 0x7E "→"
// and 0x7F "←"; half-width katakana at 0xA1-0xDE; 0xDF "°"; the symbols of 0xE0-0xFF. CGRAM
// codes read as circled digits of their glyph ("⓪" to "⑦"); codes with no pattern in the ROM
// (0x10-0x1F, 0x80-0xA0) show nothing and read as a space.
std::string_view characterText(std::uint8_t code);

}  // namespace tarvik::board
