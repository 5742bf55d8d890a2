// Scenario-style escaping of raw bytes.
#include "text_escape.h"

#include <fmt/format.h>

namespace tarvik::board {

std::string escapeText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\r': text += "\\r"; break;
      case '\n': text += "\\n"; break;
      case '\t': text += "\\t"; break;
      case '\\': text += "\\\\"; break;
      case '"': text += "\\\""; break;
      default:
        if (byte >= 0x20 && byte < 0x7F) {
          text += c;
        } else {
          text += fmt::format("\\x{:02X}", byte);
        }
    }
  }
  return text;
}

}  // namespace tarvik::board
