// Frame timing and edge announcements of one serial line.
#include "serial_line.h"

namespace tarvik::board {

Nanoseconds SerialLine::beginFrame(Nanoseconds now, std::uint16_t frameBits) {
  if (now != frameEnd()) {
    // The line was idle for a while: this frame starts a new run of back-to-back frames.
    epoch_ = now;
    framesSinceEpoch_ = 0;
  }
  const std::int64_t firstBit = framesSinceEpoch_ * kUartBitsPerFrame;
  const bool announce = observer_.wantsWireEdges();
  for (std::int64_t bit = 0; bit < kUartBitsPerFrame; ++bit) {
    const bool bitLevel = ((frameBits >> bit) & 1U) != 0U;
    if (bitLevel != level_) {
      level_ = bitLevel;
      if (announce) {
        observer_.wireChanged(wire_, bitLevel, uartBitEdge(epoch_, firstBit + bit));
      }
    }
  }
  ++framesSinceEpoch_;
  return frameEnd();
}

void SerialLine::goIdle(Nanoseconds now) {
  if (!level_) {
    level_ = true;
    if (observer_.wantsWireEdges()) {
      observer_.wireChanged(wire_, true, now);
    }
  }
}

}  // namespace tarvik::board
