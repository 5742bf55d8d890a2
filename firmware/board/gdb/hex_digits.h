// Hexadecimal as the remote protocol writes it: numbers (addresses, lengths, register numbers)
// with as many digits as they need, bytes as two digits each, and register values as their four
// bytes in the target's order (little-endian).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::board::gdb {

[[nodiscard]] std::optional<std::uint8_t> hexDigitValue(char digit);

// A number of 32 bits: one or more hex digits, leading zeros allowed, nothing else.
[[nodiscard]] std::optional<std::uint32_t> parseHexNumber(std::string_view digits);

// Bytes from pairs of hex digits; an odd count or a character that is not a digit is refused.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> parseHexBytes(std::string_view digits);

// Two lower-case digits per byte, as gdb writes them.
void appendHex(std::string& out, std::span<const std::uint8_t> bytes);
[[nodiscard]] std::string toHex(std::span<const std::uint8_t> bytes);
[[nodiscard]] std::string toHex(std::string_view text);

// A register's value as it travels in `g`, `p` and stop replies: 0x20001000 is "00100020".
[[nodiscard]] std::string registerHex(std::uint32_t value);
// The reverse, from exactly eight digits.
[[nodiscard]] std::optional<std::uint32_t> parseRegisterHex(std::string_view digits);

}  // namespace tarvik::board::gdb
