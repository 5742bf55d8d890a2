// Scenario-style escaping of raw bytes.
#include "escaped_bytes.h"

#include <fmt/format.h>

namespace tarvik::board {
namespace {

std::optional<char> letterOfByte(char byte) {
  for (const LetterEscape& escape : kLetterEscapes) {
    if (escape.byte == byte) {
      return escape.letter;
    }
  }
  return std::nullopt;
}

}  // namespace

std::string escapeBytes(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (const std::optional<char> letter = letterOfByte(c)) {
      text += '\\';
      text += *letter;
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      text += fmt::format("\\x{:02X}", byte);
    }
  }
  return text;
}

}  // namespace tarvik::board
