// Framing of packets.
#include "packet_frame.h"

#include <array>
#include <span>

#include "hex_digits.h"

namespace tarvik::board::gdb {

std::uint8_t checksumOf(std::string_view payload) {
  std::uint8_t sum = 0;
  for (const char byte : payload) {
    // Each char is made unsigned before adding, so '\xff' adds 255, and the uint8_t cast keeps the
    // sum modulo 256.
    sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(byte));
  }
  return sum;
}

std::string framePacket(std::string_view payload) {
  std::string frame;
  // Four more: '$', '#' and two checksum digits.
  frame.reserve(payload.size() + 4);
  frame += kPacketStart;
  frame += payload;
  frame += kChecksumMark;
  // A single byte, so appendHex writes exactly two digits.
  const std::array<std::uint8_t, 1> sum{checksumOf(payload)};
  appendHex(frame, sum);
  return frame;
}

}  // namespace tarvik::board::gdb
