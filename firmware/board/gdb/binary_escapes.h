// Binary data inside packets (the X packet's bytes, qXfer's document): the bytes that frame or
// compress a packet ('$', '#', '}' and '*') travel as '}' followed by the byte XOR 0x20, every
// other byte as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::board::gdb {

inline constexpr char kEscapeMark = '}';
inline constexpr std::uint8_t kEscapeFlip = 0x20;

[[nodiscard]] constexpr bool needsEscape(std::uint8_t byte) {
  return byte == '$' || byte == '#' || byte == '}' || byte == '*';
}

[[nodiscard]] std::string escapeBinary(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::string escapeBinary(std::string_view text);

// The bytes that escaped data stands for; a '}' with nothing after it is refused.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> unescapeBinary(std::string_view escaped);

}  // namespace tarvik::board::gdb
