// The frame of a packet, `$payload#cc` with cc the sum of the payload's bytes modulo 256 in two
// hex digits, and the single bytes that travel outside packets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik::board::gdb {

inline constexpr char kPacketStart = '$';
inline constexpr char kChecksumMark = '#';
inline constexpr char kAck = '+';   // the packet arrived whole
inline constexpr char kNack = '-';  // it did not: send it again
// What gdb sends, outside any packet, when its user presses Ctrl-C while the target runs.
inline constexpr char kInterruptByte = 0x03;

[[nodiscard]] std::uint8_t checksumOf(std::string_view payload);

[[nodiscard]] std::string framePacket(std::string_view payload);

}  // namespace tarvik::board::gdb
