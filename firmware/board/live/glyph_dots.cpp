// Drawing a glyph's dots with half blocks.
#include "glyph_dots.h"

namespace tarvik::board::live {

// Text row r stacks glyph rows 2r and 2r+1, so the four text rows cover dot rows 0 through 7.
std::array<std::string, kGlyphTextRows> glyphDots(const GlyphRows& glyph) {
  static constexpr std::array<const char*, 4> kHalves{" ", "\u2580", "\u2584", "\u2588"};
  std::array<std::string, kGlyphTextRows> text;
  for (int row = 0; row < kGlyphTextRows; ++row) {
    const std::uint8_t upper = glyph[static_cast<std::size_t>(2 * row)];
    const std::uint8_t lower = glyph[static_cast<std::size_t>(2 * row + 1)];
    for (int column = 0; column < kGlyphTextColumns; ++column) {
      // Bit 4 is the leftmost dot.
      const int bit = kGlyphTextColumns - 1 - column;
      // The upper dot gives bit 0 and the lower dot bit 1 of the index into kHalves: an upper dot
      // alone is 1, the upper half block; both dots are 3, the full block.
      const unsigned dots = ((upper >> bit) & 1u) | (((lower >> bit) & 1u) << 1);
      text[static_cast<std::size_t>(row)] += kHalves[dots];
    }
  }
  return text;
}

}  // namespace tarvik::board::live
