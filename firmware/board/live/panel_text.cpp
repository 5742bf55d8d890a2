// Styled text lines: width, cutting and the ASCII spelling.
#include "panel_text.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "scenario/text_escapes.h"

namespace tarvik::board::live {
namespace {

// A byte starts a character unless it is a UTF-8 continuation byte (top bits 10). Counting only
// these bytes gives code points, so the two-byte degree sign counts once.
bool startsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0u) != 0x80u; }

struct AsciiSpelling {
  std::string_view utf8;
  std::string_view ascii;
};

// asciiSpelling looks a character up here by exact match on its whole UTF-8 sequence. The keys are
// all distinct, so order does not matter, and a character not listed is spelt "?".
constexpr std::array kAsciiSpellings{
    AsciiSpelling{"\u00B0", "deg"}, AsciiSpelling{"\u24EA", "[0]"}, AsciiSpelling{"\u2460", "[1]"},
    AsciiSpelling{"\u2461", "[2]"}, AsciiSpelling{"\u2462", "[3]"}, AsciiSpelling{"\u2463", "[4]"},
    AsciiSpelling{"\u2464", "[5]"}, AsciiSpelling{"\u2465", "[6]"}, AsciiSpelling{"\u2466", "[7]"},
    AsciiSpelling{"\u250C", "+"},   AsciiSpelling{"\u2510", "+"},   AsciiSpelling{"\u2514", "+"},
    AsciiSpelling{"\u2518", "+"},   AsciiSpelling{"\u2500", "-"},   AsciiSpelling{"\u2502", "|"},
    AsciiSpelling{"\u2580", "'"},   AsciiSpelling{"\u2584", "."},   AsciiSpelling{"\u2588", ":"},
    AsciiSpelling{"\u00A5", "Y"},   AsciiSpelling{"\u2192", "->"},  AsciiSpelling{"\u2190", "<-"},
};

}  // namespace

PanelLine& PanelLine::add(std::string text, Tone tone) {
  spans.push_back(Span{std::move(text), tone});
  return *this;
}

// Widths are summed in characters, not bytes. Spans "ab°" and "⓪cd" give 3 + 3 = 6.
std::size_t PanelLine::columns() const {
  std::size_t total = 0;
  for (const Span& span : spans) {
    total += columnsOf(span.text);
  }
  return total;
}

std::string PanelLine::text() const {
  std::string all;
  for (const Span& span : spans) {
    all += span.text;
  }
  return all;
}

PanelLine headed(std::string_view heading) {
  PanelLine line;
  // "{:<{}}" left-aligns the heading and pads it with spaces to at least kHeadingWidth. A longer
  // heading is kept whole, so its line runs wider.
  line.add(fmt::format("{:<{}}", heading, kHeadingWidth), Tone::Heading);
  return line;
}

std::size_t columnsOf(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text) {
    count += startsCharacter(byte) ? 1 : 0;
  }
  return count;
}

std::string firstColumns(std::string_view text, std::size_t columns) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The cut falls at the start of character number `columns`, counting from 0. Trace "ab°x" with
    // 3: starts are at bytes 0, 1, 2 and 4, and at byte 4 seen reaches 3, so "ab°" is returned
    // with both bytes of the degree sign.
    if (startsCharacter(text[i]) && seen++ == columns) {
      return std::string(text.substr(0, i));
    }
  }
  // The text has no more than `columns` characters, so it is returned whole.
  return std::string(text);
}

PanelLine cutLine(const PanelLine& line, std::size_t columns) {
  PanelLine cut;
  std::size_t left = columns;
  for (const Span& span : line.spans) {
    // Spans after the budget runs out are dropped rather than added empty, so cutLine(line, 0) has
    // no spans.
    if (left == 0) {
      break;
    }
    const std::size_t width = columnsOf(span.text);
    // A span that fits is kept whole; the span that crosses the limit is cut and brings `left` to
    // zero. With a limit of 4 on "ab°" + "⓪cd", the first span stays and the second becomes "⓪".
    cut.add(width <= left ? span.text : firstColumns(span.text, left), span.tone);
    left -= std::min(width, left);
  }
  return cut;
}

std::string asciiSpelling(std::string_view utf8) {
  std::string ascii;
  std::size_t i = 0;
  while (i < utf8.size()) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80u) {
      ascii += utf8[i++];
      continue;
    }
    // The lead byte and the continuation bytes after it form one character. A stray continuation
    // byte with no lead also forms one, and it is spelt "?".
    std::size_t end = i + 1;
    while (end < utf8.size() && !startsCharacter(utf8[end])) {
      ++end;
    }
    const std::string_view character = utf8.substr(i, end - i);
    std::string_view spelt = "?";
    for (const AsciiSpelling& known : kAsciiSpellings) {
      if (known.utf8 == character) {
        spelt = known.ascii;
        break;
      }
    }
    ascii += spelt;
    i = end;
  }
  return ascii;
}

std::string shownSpelling(std::string_view text, bool utf8) {
  // Escaping runs in both cases, so a terminal that shows UTF-8 also gets control bytes and
  // malformed text escaped.
  std::string shown = runner::printableText(text);
  return utf8 ? shown : asciiSpelling(shown);
}

}  // namespace tarvik::board::live
