// Quoted texts: each escape, the LCD's degree sign, refusals, and showing bytes back.
#include "text_escapes.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tarvik::runner {
namespace {

TEST(TextEscapes, DecodesEachEscape) {
  // Kept one case a line: a formatter would put each half of a split literal on a line of its own.
  // clang-format off
  const struct {
    const char* raw;
    TextUse use;
    std::string expected;
  } cases[] = {
      {"plain", TextUse::Bytes, "plain"},
      {R"(a\r\n)", TextUse::Bytes, "a\r\n"},
      {R"(\t)", TextUse::Bytes, "\t"},
      {R"(\\)", TextUse::Bytes, "\\"},
      {R"(say \"hi\")", TextUse::Bytes, "say \"hi\""},
      {R"(\x00\xff\xAb)", TextUse::Bytes, std::string("\x00\xFF\xAB", 3)},
      {"21\xC2\xB0""C", TextUse::LcdCodes, "21\xDF""C"},
      {R"(21\xDFC)", TextUse::LcdCodes, "21\xDF""C"},
      {"21\xC2\xB0""C", TextUse::Bytes, "21\xC2\xB0""C"},
      {"", TextUse::Bytes, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(decodeText(c.raw, c.use), c.expected) << c.raw;
  }
}

TEST(TextEscapes, RefusesBadEscapesNamingThem) {
  const struct {
    const char* raw;
    TextUse use;
    const char* mentions;
  } cases[] = {
      {R"(\q)", TextUse::Bytes, "'\\q'"},          {R"(\x4)", TextUse::Bytes, "'\\x4'"},
      {R"(\xZZ)", TextUse::Bytes, "'\\xZZ'"},      {R"(end\)", TextUse::Bytes, "lone backslash"},
      {"caf\xC3\xA9", TextUse::LcdCodes, "ASCII"},
  };
  for (const auto& c : cases) {
    try {
      decodeText(c.raw, c.use);
      ADD_FAILURE() << c.raw << " was accepted";
    } catch (const TextError& error) {
      EXPECT_NE(std::string(error.what()).find(c.mentions), std::string::npos) << error.what();
    }
  }
}

TEST(TextEscapes, ShowsBytesTheWayTheyAreWritten) {
  const std::string bytes("ok\r\n\"\\\x01\x8F", 8);
  EXPECT_EQ(quoteBytes(bytes), R"("ok\r\n\"\\\x01\x8F")");
  EXPECT_EQ(decodeText(quoteBytes(bytes).substr(1, quoteBytes(bytes).size() - 2), TextUse::Bytes), bytes);
  const std::uint8_t codes[] = {'2', '1', 0xDF, 'C', 0x01};
  EXPECT_EQ(quoteLcdCodes(codes),
            "\"21\xC2\xB0"
            "C\\x01\"");
}

// What messages repeat: readable text stays as written, and nothing a terminal acts on or
// shows misleadingly gets through raw.
TEST(TextEscapes, ShowsWrittenTextSafeForATerminal) {
  // Kept one case a line: a formatter would put each half of a split literal on a line of its own.
  // clang-format off
  const struct {
    std::string written;
    std::string shown;
  } cases[] = {
      {"set lm335 21\xC2\xB0""C \\x41 \"q\"", "set lm335 21\xC2\xB0""C \\x41 \"q\""},
      {"\xF0\x9F\x98\x80 \xE2\x82\xAC", "\xF0\x9F\x98\x80 \xE2\x82\xAC"},  // four- and three-byte characters
      {"\x1b[2J\x07", "\\x1B[2J\\x07"},
      {"a\tb\r\n", "a\\tb\\r\\n"},
      {"\x7F", "\\x7F"},
      {"\xC2\x9B" "1m", "\\xC2\\x9B1m"},                  // C1 control sequence introducer
      {"\x9B" "1m", "\\x9B1m"},                              // the same as a lone byte
      {"\xE2\x80\xAE" "txt", "\\xE2\\x80\\xAEtxt"},        // right-to-left override
      {"\xE2\x80\xA8", "\\xE2\\x80\\xA8"},                 // line separator
      {"\xC0\xAF", "\\xC0\\xAF"},                         // over-long '/'
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                 // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},         // beyond U+10FFFF
      {"\xE2\x82", "\\xE2\\x82"},                         // cut short
      {std::string("\0", 1), "\\x00"},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(printableText(c.written), c.shown) << quoteBytes(c.written);
    EXPECT_EQ(showWritten(c.written), c.shown) << quoteBytes(c.written);
  }
}

TEST(TextEscapes, CutsLongTextsBetweenCharactersAndSaysHowLong) {
  EXPECT_EQ(showWritten(std::string(kShownLength, 'a')), std::string(kShownLength, 'a'));
  EXPECT_EQ(showWritten(std::string(kShownLength + 1, 'a')),
            std::string(kShownLength, 'a') + fmt::format("[cut: {} bytes in all]", kShownLength + 1));
  // A two-byte character across the cut is left out whole, not split.
  const std::string straddling = std::string(kShownLength - 1, 'a') + "\xC3\xA9" + "zzz";
  EXPECT_EQ(showWritten(straddling),
            std::string(kShownLength - 1, 'a') + fmt::format("[cut: {} bytes in all]", straddling.size()));
  // Escaping does not lift the bound: what is shown comes from at most kShownLength bytes.
  const std::string controls(10 * kShownLength, '\x1b');
  const std::string marker = fmt::format("[cut: {} bytes in all]", controls.size());
  EXPECT_EQ(showWritten(controls).size(), kShownLength * 4 + marker.size());
}

}  // namespace
}  // namespace tarvik::runner
