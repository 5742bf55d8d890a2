// Decoding and showing quoted scenario texts.
#include "text_escapes.h"

#include <fmt/format.h>

#include "core/text_escape.h"

namespace tarvik::runner {
namespace {

constexpr std::string_view kDegreeSign = "\xC2\xB0";
constexpr char kLcdDegreeCode = '\xDF';

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string decodeText(std::string_view raw, TextUse use) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\\') {
      if (i + 1 >= raw.size()) {
        throw TextError("text ends with a lone backslash");
      }
      const char e = raw[++i];
      switch (e) {
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'x': {
          const int high = i + 1 < raw.size() ? hexValue(raw[i + 1]) : -1;
          const int low = i + 2 < raw.size() ? hexValue(raw[i + 2]) : -1;
          if (high < 0 || low < 0) {
            throw TextError(fmt::format("bad escape '\\x{}': \\x takes two hexadecimal digits",
                                        raw.substr(i + 1, 2)));
          }
          out += static_cast<char>(high * 16 + low);
          i += 2;
          break;
        }
        default:
          throw TextError(fmt::format("bad escape '\\{}': use \\r \\n \\t \\\\ \\\" or \\xHH", e));
      }
      continue;
    }
    if (use == TextUse::LcdCodes && static_cast<unsigned char>(c) >= 0x80) {
      if (raw.substr(i, kDegreeSign.size()) == kDegreeSign) {
        out += kLcdDegreeCode;
        i += kDegreeSign.size() - 1;
        continue;
      }
      throw TextError("LCD texts hold ASCII characters, \"\xC2\xB0\" and \\xHH escapes only");
    }
    out += c;
  }
  return out;
}

std::string quoteBytes(std::string_view bytes) {
  return '"' + board::escapeText(bytes) + '"';
}

std::string quoteLcdCodes(std::span<const std::uint8_t> codes) {
  std::string out = "\"";
  for (const std::uint8_t code : codes) {
    if (code == static_cast<std::uint8_t>(kLcdDegreeCode)) {
      out += kDegreeSign;
    } else {
      const char byte = static_cast<char>(code);
      out += board::escapeText(std::string_view(&byte, 1));
    }
  }
  return out + '"';
}

}  // namespace tarvik::runner
