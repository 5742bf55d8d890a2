// Bytes shown as text the way scenarios write them, so that a trace line or a failure message
// can be pasted into a scenario's `expect serial "..."` unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvik::board {

// The escapes with a letter of their own; every other byte outside printable ASCII is \xHH.
struct LetterEscape {
  char byte;
  char letter;
};
inline constexpr LetterEscape kLetterEscapes[] = {
    {'\r', 'r'}, {'\n', 'n'}, {'\t', 't'}, {'\\', '\\'}, {'"', '"'},
};

// The byte that `\letter` stands for, if that is an escape.
[[nodiscard]] constexpr std::optional<char> byteOfEscape(char letter) {
  for (const LetterEscape& escape : kLetterEscapes) {
    if (escape.letter == letter) {
      return escape.byte;
    }
  }
  return std::nullopt;
}

// Printable ASCII stays as it is; \r \n \t \\ \" get their escapes and every other byte is
// \xHH with two upper-case hex digits.
[[nodiscard]] std::string escapeBytes(std::string_view bytes);

}  // namespace tarvik::board
