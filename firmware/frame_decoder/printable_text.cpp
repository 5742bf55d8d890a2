// Bytes from the serial link shown on one line of text for people.
#include "frame_decoder/printable_text.h"

#include <fmt/format.h>

namespace tarvik::frames {

std::string printable(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
      out += c;
    } else {
      out += fmt::format("\\x{:02X}", byte);
    }
  }
  return out;
}

}  // namespace tarvik::frames
