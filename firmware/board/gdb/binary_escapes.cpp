// Escaping of binary data inside packets.
#include "binary_escapes.h"

namespace tarvik::board::gdb {

// Each byte that frames or compresses a packet becomes two characters, the mark and then the byte
// XOR 0x20, so '#' (0x23) goes out as '}' followed by 0x03; every other byte is copied unchanged.
std::string escapeBinary(std::span<const std::uint8_t> bytes) {
  std::string escaped;
  // The output is at least as long as the input, because escaping only ever adds characters.
  escaped.reserve(bytes.size());
  for (const std::uint8_t byte : bytes) {
    if (needsEscape(byte)) {
      escaped += kEscapeMark;
      escaped += static_cast<char>(byte ^ kEscapeFlip);
    } else {
      escaped += static_cast<char>(byte);
    }
  }
  return escaped;
}

std::string escapeBinary(std::string_view text) {
  return escapeBinary(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::optional<std::vector<std::uint8_t>> unescapeBinary(std::string_view escaped) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    auto byte = static_cast<std::uint8_t>(escaped[i]);
    if (escaped[i] == kEscapeMark) {
      // A mark in the last position has no byte after it to flip back, so the whole input is
      // refused rather than cut short.
      if (++i == escaped.size()) {
        return std::nullopt;
      }
      // Applying the same XOR a second time restores the byte, so '}' followed by 0x03 gives back
      // 0x23.
      byte = static_cast<std::uint8_t>(static_cast<std::uint8_t>(escaped[i]) ^ kEscapeFlip);
    }
    bytes.push_back(byte);
  }
  return bytes;
}

}  // namespace tarvik::board::gdb
