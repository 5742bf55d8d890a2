// Serial traffic for trace tests: bytes with the times at which their stop bits end, data
// frames built byte by byte, and a fixture that sends and receives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "trace_fixture.h"
#include "uart/serial_timing.h"

namespace tarvik::board {

inline constexpr Nanoseconds kByteTime = uartBitEdge(0, kUartBitsPerFrame);

struct TimedByte {
  Nanoseconds at;
  std::uint8_t value;
  RxOutcome outcome = RxOutcome::Held;
};
using Bytes = std::vector<TimedByte>;

// `text` sent back to back, the first byte's stop bit ending at `firstEnd`.
inline Bytes backToBack(std::string_view text, Nanoseconds firstEnd, RxOutcome outcome = RxOutcome::Held) {
  Bytes bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bytes.push_back({firstEnd + static_cast<Nanoseconds>(i) * kByteTime, static_cast<std::uint8_t>(text[i]), outcome});
  }
  return bytes;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A 48-byte data frame with the given identifier and value fields and a correct checksum.
inline std::string frameText(std::string_view identifier, std::string_view battery, std::string_view temperature) {
  std::string body = std::string(identifier) + "56" + "8" + "1" + "00" + std::string(battery) + "00" +
                     std::string(temperature) + std::string(22, '0');
  std::uint8_t checksum = 0x80;
  for (const char c : body) checksum ^= static_cast<std::uint8_t>(c);
  return std::string("\x03\xFF\xFF\xFF\n\n", 6) + body + static_cast<char>(checksum) + '\r';
}

class TraceSerial : public TraceFixture {
 protected:
  void send(const Bytes& bytes) {
    for (const auto& b : bytes) {
      at(b.at);
      trace.uartSent(b.value, b.at);
    }
  }
  void receive(const Bytes& bytes) {
    for (const auto& b : bytes) {
      at(b.at);
      trace.uartReceived(b.value, b.outcome, b.at);
    }
  }
};

}  // namespace tarvik::board
