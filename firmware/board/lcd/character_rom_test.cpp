// The character table: which codes have a drawn pattern, and how codes read as text.
#include "character_rom.h"

#include <gtest/gtest.h>

namespace tarvik::board {
namespace {

TEST(CharacterRom, PatternsCoverPrintableAsciiAndTheDegreeSignOnly) {
  for (int code = 0; code < 256; ++code) {
    const bool expected = (code >= 0x20 && code <= 0x7F) || code == 0xDF;
    const GlyphRows* glyph = romGlyph(static_cast<std::uint8_t>(code));
    ASSERT_EQ(glyph != nullptr, expected) << code;
    if (glyph != nullptr) {
      for (const auto row : *glyph) {
        EXPECT_EQ(row & ~0x1F, 0) << code;  // five dots wide
      }
      EXPECT_EQ((*glyph)[7], 0) << code;  // the cursor line stays free
    }
  }
  // Only the space is blank.
  for (int code = 0x21; code <= 0x7F; ++code) {
    const auto& rows = *romGlyph(static_cast<std::uint8_t>(code));
    EXPECT_NE(rows, GlyphRows{}) << code;
  }
}

TEST(CharacterRom, CodesReadAsTheA00RomShowsThem) {
  struct Case {
    std::uint8_t code;
    std::string_view text;
  };
  const Case cases[] = {{'A', "A"},  {' ', " "},  {'~' - 1, "}"}, {0x5C, "¥"}, {0x7E, "→"},
                        {0x7F, "←"}, {0xDF, "°"}, {0xA1, "｡"},    {0xB1, "ｱ"}, {0xE4, "μ"},
                        {0xFF, "█"}, {0x00, "⓪"}, {0x0F, "⑦"},    {0x10, " "}, {0x80, " "}};
  for (const auto& c : cases) {
    EXPECT_EQ(characterText(c.code), c.text) << int(c.code);
  }
}

}  // namespace
}  // namespace tarvik::board
