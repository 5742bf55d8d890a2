// Text pieces of the screen: a glyph's dots in half blocks, the ASCII spelling for terminals
// that cannot show UTF-8, and cutting to a width counted in characters, not bytes.
#include <gtest/gtest.h>

#include "glyph_dots.h"
#include "panel_text.h"

namespace tarvik::board::live {
namespace {

TEST(GlyphDots, PairsOfDotRowsBecomeHalfBlocksLeftmostDotFirst) {
  // Rows 0/1: the left dot above, the right dot below; rows 2/3: full and empty; rows 4/5: the
  // same dots in both; rows 6/7: the middle dot above only.
  const GlyphRows glyph{0x10, 0x01, 0x1F, 0x00, 0x0A, 0x0A, 0x04, 0x00};
  const auto text = glyphDots(glyph);
  EXPECT_EQ(text[0], "\u2580   \u2584");
  EXPECT_EQ(text[1], "\u2580\u2580\u2580\u2580\u2580");
  EXPECT_EQ(text[2], " \u2588 \u2588 ");
  EXPECT_EQ(text[3], "  \u2580  ");
}

TEST(GlyphDots, UnwiredHighBitsAreNoDots) {
  // Character generator RAM holds 8 bits a row; only the low five are dots.
  const auto text = glyphDots(GlyphRows{0xE0, 0xE0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(text[0], "     ");
}

TEST(AsciiSpelling, SpellsWhatTheViewShowsAndNothingElseGetsThrough) {
  struct Case {
    std::string_view utf8;
    std::string_view ascii;
  };
  const Case cases[] = {
      {"Temp : 23 \u00B0C", "Temp : 23 degC"},
      {"\u24EA\u2460\u2466", "[0][1][7]"},
      {"\u250C\u2500\u2510\u2502\u2514\u2518", "+-+|++"},
      {"\u2580\u2584\u2588 ", "'.: "},
      {"\u00A5 \u2192 \u2190", "Y -> <-"},
      // Katakana and other ROM symbols have no ASCII spelling.
      {"\uFF71\u03B1x", "??x"},
      {"plain \\x1B text", "plain \\x1B text"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(asciiSpelling(c.utf8), c.ascii) << c.utf8;
  }
}

TEST(PanelText, CutsByCharactersAcrossSpansKeepingTones) {
  PanelLine line;
  line.add("ab\u00B0", Tone::Heading).add("\u24EAcd", Tone::Lit);
  EXPECT_EQ(line.columns(), 6u);

  const PanelLine cut = cutLine(line, 4);
  ASSERT_EQ(cut.spans.size(), 2u);
  EXPECT_EQ(cut.spans[0].text, "ab\u00B0");
  EXPECT_EQ(cut.spans[0].tone, Tone::Heading);
  EXPECT_EQ(cut.spans[1].text, "\u24EA");
  EXPECT_EQ(cut.spans[1].tone, Tone::Lit);

  EXPECT_EQ(cutLine(line, 2).text(), "ab");
  EXPECT_EQ(cutLine(line, 0).text(), "");
  EXPECT_EQ(cutLine(line, 99).text(), line.text());
}

}  // namespace
}  // namespace tarvik::board::live
