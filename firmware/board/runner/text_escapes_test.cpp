// Quoted texts: each escape, the LCD's degree sign, refusals, and showing bytes back.
#include "text_escapes.h"

#include <gtest/gtest.h>

namespace tarvik::runner {
namespace {

TEST(TextEscapes, DecodesEachEscape) {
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
      {R"(\q)", TextUse::Bytes, "'\\q'"},
      {R"(\x4)", TextUse::Bytes, "'\\x4'"},
      {R"(\xZZ)", TextUse::Bytes, "'\\xZZ'"},
      {R"(end\)", TextUse::Bytes, "lone backslash"},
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
  EXPECT_EQ(quoteLcdCodes(codes), "\"21\xC2\xB0""C\\x01\"");
}

}  // namespace
}  // namespace tarvik::runner
