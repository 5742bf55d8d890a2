// The screen as styled text: lines of spans, each span in one tone. The layout composes it,
// the terminal draws it; in between it can be cut to the terminal's width and, when the
// terminal cannot show UTF-8, spelt in ASCII.
//
// Every character the view shows takes one column (ASCII, the LCD's characters, box and block
// drawing), so a width is a count of characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::board::live {

enum class Tone { Plain, Heading, Key, Dim, Lit, Alert };

struct Span {
  std::string text;
  Tone tone = Tone::Plain;
};

struct PanelLine {
  std::vector<Span> spans;

  PanelLine& add(std::string text, Tone tone = Tone::Plain);
  [[nodiscard]] std::size_t columns() const;
  [[nodiscard]] std::string text() const;
};

// Row headings are padded to one width so that the values of the rows line up.
inline constexpr std::size_t kHeadingWidth = 9;
// A line that starts with `heading`, padded to the headings' width.
[[nodiscard]] PanelLine headed(std::string_view heading);

// Characters (UTF-8 code points) in `text`.
[[nodiscard]] std::size_t columnsOf(std::string_view text);
// The first `columns` characters of `text`.
[[nodiscard]] std::string firstColumns(std::string_view text, std::size_t columns);
// The line cut to `columns` characters.
[[nodiscard]] PanelLine cutLine(const PanelLine& line, std::size_t columns);
// The text in ASCII: the degree sign as "deg", user glyphs as "[0]".."[7]", box and block
// drawing as + - | and ' . :, arrows as -> and <-; any other character as "?".
[[nodiscard]] std::string asciiSpelling(std::string_view utf8);
// The text as a terminal may be given it: control bytes and malformed UTF-8 escaped as scenario
// texts write them (some text comes from outside: the port's path, a run's message), then in
// ASCII when the terminal cannot show UTF-8.
[[nodiscard]] std::string shownSpelling(std::string_view text, bool utf8);

}  // namespace tarvik::board::live
