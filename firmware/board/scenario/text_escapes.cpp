// Decoding and showing quoted scenario texts.
#include "text_escapes.h"

#include <fmt/format.h>

#include <optional>

#include "core/escaped_bytes.h"

namespace tarvik::runner {
namespace {

constexpr std::string_view kDegreeSign = "\xC2\xB0";
constexpr char kLcdDegreeCode = '\xDF';

// Returns 0 to 15 for a hexadecimal digit and -1 for any other byte, so the caller can test both
// digits with one sign check. The caller also passes -1 when a digit is missing.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Checks the bound first, so a sequence cut short by the end of the text counts as malformed
// instead of reading past the text.
bool isContinuation(std::string_view text, std::size_t at) {
  return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0U) == 0x80U;
}

// Controls that reorder or break the lines a terminal shows.
bool isLayoutControl(char32_t point) {
  return (point >= 0x200E && point <= 0x200F) || (point >= 0x2028 && point <= 0x202E) ||
         (point >= 0x2066 && point <= 0x2069);
}

// The lead bytes of well-formed UTF-8 sequences, and the lowest code point each may encode
// (anything lower is an over-long form; below 0xA0 are also the C1 controls).
struct Utf8Lead {
  unsigned char first;
  unsigned char last;
  std::size_t length;
  unsigned char payload;
  char32_t lowest;
};
// Lead bytes outside these three ranges, such as a lone continuation byte, 0xC0, 0xC1 or 0xF5 and
// up, match no row, so printableLength returns 0 for them.
constexpr Utf8Lead kUtf8Leads[] = {
    {0xC2, 0xDF, 2, 0x1F, 0xA0}, {0xE0, 0xEF, 3, 0x0F, 0x800}, {0xF0, 0xF4, 4, 0x07, 0x10000}};

// The length of the printable character starting at `at`, or 0 when the byte there is a
// control, starts a C1 or layout control, or does not start well-formed UTF-8.
std::size_t printableLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80U) {
    return lead >= 0x20U && lead < 0x7FU ? 1 : 0;
  }
  for (const Utf8Lead& form : kUtf8Leads) {
    if (lead < form.first || lead > form.last) {
      continue;
    }
    // Each continuation byte adds six bits. For example, in "\xC2\xB0", 0xC2 & 0x1F is 2, and (2
    // << 6) | (0xB0 & 0x3F) is 0xB0. That is at least the row's lowest, 0xA0, so the degree sign
    // is shown as its two bytes.
    char32_t point = lead & form.payload;
    for (std::size_t i = 1; i < form.length; ++i) {
      if (!isContinuation(text, at + i)) {
        return 0;
      }
      point = (point << 6U) | (static_cast<unsigned char>(text[at + i]) & 0x3FU);
    }
    // Surrogates, values past 0x10FFFF (which an 0xF4 lead can reach) and layout controls are
    // refused even when their encoding is well-formed.
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    const bool shown = point >= form.lowest && point <= 0x10FFFF && !surrogate && !isLayoutControl(point);
    return shown ? form.length : 0;
  }
  return 0;
}

}  // namespace

std::string printableText(std::string_view written) {
  std::string shown;
  shown.reserve(written.size());
  std::size_t i = 0;
  while (i < written.size()) {
    // At a position that is not printable, only one byte is escaped before moving on. Each
    // following byte is then judged again, so a valid character right after a broken sequence is
    // kept as it is.
    if (const std::size_t length = printableLength(written, i); length > 0) {
      shown.append(written.substr(i, length));
      i += length;
    } else {
      shown += board::escapeBytes(written.substr(i, 1));
      ++i;
    }
  }
  return shown;
}

std::string showWritten(std::string_view written) {
  if (written.size() <= kShownLength) {
    return printableText(written);
  }
  // Cut between two characters, not inside one, so that the part shown stays readable.
  std::size_t cut = kShownLength;
  // Steps the cut back, at most three bytes, while the byte at the cut continues a character. A
  // two- or three-byte character that crosses byte 200 is therefore left out whole.
  while (cut > kShownLength - 3 && isContinuation(written, cut)) {
    --cut;
  }
  // The note gives the length of the whole input. For example, a line of 1048576 'A' bytes shows
  // its first 200 bytes followed by "[cut: 1048576 bytes in all]".
  return fmt::format("{}[cut: {} bytes in all]", printableText(written.substr(0, cut)), written.size());
}

std::string decodeText(std::string_view raw, TextUse use) {
  std::string out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '\\') {
      if (i + 1 >= raw.size()) {
        throw TextError("text ends with a lone backslash");
      }
      const char e = raw[++i];
      // Escapes that byteOfEscape maps give their byte directly. Otherwise 'x' is the only escape
      // letter that can succeed.
      if (const std::optional<char> byte = board::byteOfEscape(e)) {
        out += *byte;
      } else if (e == 'x') {
        const int high = i + 1 < raw.size() ? hexValue(raw[i + 1]) : -1;
        const int low = i + 2 < raw.size() ? hexValue(raw[i + 2]) : -1;
        // found holds at most the two bytes after the x. When they are printable they are quoted
        // inside the escape; otherwise the message shows them escaped, so a byte such as 0x1B
        // appears as \x1B and never raw.
        if (high < 0 || low < 0) {
          const std::string_view found = raw.substr(i + 1, 2);
          if (printableText(found) == found) {
            throw TextError(fmt::format("bad escape '\\x{}': \\x takes two hexadecimal digits", found));
          }
          throw TextError(
              fmt::format("bad escape: \\x takes two hexadecimal digits, found '{}'", printableText(found)));
        }
        // high * 16 + low is always 0 to 255; for example, \x32 gives 3 * 16 + 2 = 50, the byte
        // '2'. i moves to the second digit here, and the loop's ++i steps past it.
        out += static_cast<char>(high * 16 + low);
        i += 2;
      } else if (printableText(std::string_view(&e, 1)).size() == 1) {
        throw TextError(fmt::format("bad escape '\\{}': use \\r \\n \\t \\\\ \\\" or \\xHH", e));
      } else {
        throw TextError(
            fmt::format("bad escape: a backslash followed by the byte {}: use \\r \\n \\t \\\\ "
                        "\\\" or \\xHH",
                        printableText(std::string_view(&e, 1))));
      }
      continue;
    }
    // Only LCD texts check bytes from 0x80 up. The two-byte degree sign becomes the one code 0xDF,
    // and i advances one less than its length because the loop adds the last one. Any other
    // non-ASCII byte is refused.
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

std::string quoteBytes(std::string_view bytes) { return '"' + board::escapeBytes(bytes) + '"'; }

// The reverse of the LcdCodes decoding: code 0xDF is written as the degree sign, and every other
// code goes through escapeBytes, one byte at a time.
std::string quoteLcdCodes(std::span<const std::uint8_t> codes) {
  std::string out = "\"";
  for (const std::uint8_t code : codes) {
    if (code == static_cast<std::uint8_t>(kLcdDegreeCode)) {
      out += kDegreeSign;
    } else {
      const char byte = static_cast<char>(code);
      out += board::escapeBytes(std::string_view(&byte, 1));
    }
  }
  return out + '"';
}

}  // namespace tarvik::runner
