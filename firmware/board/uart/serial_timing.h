// Where the bits of the serial link fall in virtual time: 19200 bit/s, 8N1 frames of 10 bits.
//
// Every edge is computed from an epoch and a bit count with integer arithmetic, never by adding
// rounded bit times one after the other, so a long run of back-to-back frames does not drift:
// 48 frames take exactly 25 ms.
#pragma once

#include <cstdint>

#include "core/virtual_time.h"

namespace tarvik::board {

inline constexpr std::int64_t kUartBitsPerSecond = 19'200;
// Start bit, 8 data bits (least significant first), no parity, one stop bit.
inline constexpr std::int64_t kUartBitsPerFrame = 10;

// The time of bit boundary `bits` after `epoch`, rounded down to the nanosecond. Whole seconds
// are split off first so that the product cannot overflow however long the run.
constexpr Nanoseconds uartBitEdge(Nanoseconds epoch, std::int64_t bits) {
  const std::int64_t wholeSeconds = bits / kUartBitsPerSecond;
  const std::int64_t remainder = bits % kUartBitsPerSecond;
  return epoch + wholeSeconds * kSecond + remainder * kSecond / kUartBitsPerSecond;
}

// The ten line levels of one frame, bit 0 first: the start bit, the data bits, the stop bit
// (which reads 0 in a frame with a framing error).
constexpr std::uint16_t uartFrameBits(std::uint8_t data, bool stopBit) {
  return static_cast<std::uint16_t>((static_cast<unsigned>(data) << 1U) | (stopBit ? 1U << 9U : 0U));
}

}  // namespace tarvik::board
