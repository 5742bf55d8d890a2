// Hexadecimal numbers, bytes and register values of the remote protocol.
#include "hex_digits.h"

#include <array>

namespace tarvik::board::gdb {
namespace {

// Lower-case only, so all output is lower-case, while hexDigitValue reads either case.
constexpr std::string_view kDigits = "0123456789abcdef";

}  // namespace

std::optional<std::uint8_t> hexDigitValue(char digit) {
  if (digit >= '0' && digit <= '9') return static_cast<std::uint8_t>(digit - '0');
  if (digit >= 'a' && digit <= 'f') return static_cast<std::uint8_t>(digit - 'a' + 10);
  if (digit >= 'A' && digit <= 'F') return static_cast<std::uint8_t>(digit - 'A' + 10);
  return std::nullopt;
}

std::optional<std::uint32_t> parseHexNumber(std::string_view digits) {
  // An empty string is refused here, whereas parseHexBytes reads it as zero bytes.
  if (digits.empty()) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (const char digit : digits) {
    const std::optional<std::uint8_t> nibble = hexDigitValue(digit);
    // Above 0x0FFFFFFF the shift would lose the top nibble. For example, "100000000" reaches
    // 0x10000000 after eight digits and fails on the ninth, while leading zeros keep value at 0
    // and never trip this.
    if (!nibble || value > 0x0FFFFFFFu) {
      return std::nullopt;
    }
    value = (value << 4) | *nibble;
  }
  return value;
}

std::optional<std::vector<std::uint8_t>> parseHexBytes(std::string_view digits) {
  // An odd count is refused before any digit is read, so digits[i + 1] below is always in range.
  if (digits.size() % 2 != 0) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(digits.size() / 2);
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const std::optional<std::uint8_t> high = hexDigitValue(digits[i]);
    const std::optional<std::uint8_t> low = hexDigitValue(digits[i + 1]);
    if (!high || !low) {
      return std::nullopt;
    }
    bytes.push_back(static_cast<std::uint8_t>((*high << 4) | *low));
  }
  return bytes;
}

void appendHex(std::string& out, std::span<const std::uint8_t> bytes) {
  out.reserve(out.size() + 2 * bytes.size());
  for (const std::uint8_t byte : bytes) {
    // High nibble first, so 0xa5 gives 'a' then '5'.
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0Fu];
  }
}

std::string toHex(std::span<const std::uint8_t> bytes) {
  std::string out;
  appendHex(out, bytes);
  return out;
}

std::string toHex(std::string_view text) {
  // Each char is read as its unsigned byte.
  return toHex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string registerHex(std::uint32_t value) {
  // Lowest byte first, so 0x08000135 becomes 35 01 00 08, or "35010008".
  const std::array<std::uint8_t, 4> bytes{
      static_cast<std::uint8_t>(value),
      static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16),
      static_cast<std::uint8_t>(value >> 24),
  };
  return toHex(bytes);
}

std::optional<std::uint32_t> parseRegisterHex(std::string_view digits) {
  // Exactly four bytes; shorter or longer text is refused, not padded.
  if (digits.size() != 8) {
    return std::nullopt;
  }
  const std::optional<std::vector<std::uint8_t>> bytes = parseHexBytes(digits);
  if (!bytes) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    // Byte i goes to bits 8*i and up, undoing registerHex's order.
    value |= std::uint32_t{(*bytes)[i]} << (8 * i);
  }
  return value;
}

}  // namespace tarvik::board::gdb
