// One direction of the serial link as a line: where its frames fall in time and the level
// changes they make, announced to the observer for the waveform.
//
// Frames that follow each other with no idle time share one epoch, so their edges are exact
// multiples of the bit time from the first frame's start bit.
#pragma once

#include <cstdint>

#include "core/board_observer.h"
#include "core/wires.h"
#include "serial_timing.h"

namespace tarvik::board {

class SerialLine {
 public:
  SerialLine(Wire wire, BoardObserver& observer) : wire_(wire), observer_(observer) {}

  // Puts a frame on the line starting at `now`, back to back with the previous frame if that
  // one ended exactly now, and announces its edges when wanted. Returns when its stop bit ends.
  Nanoseconds beginFrame(Nanoseconds now, std::uint16_t frameBits);
  // Returns the line to its idle (high) level at `now`, the end of the last frame.
  void goIdle(Nanoseconds now);

  // When the frame on the line ends (or the last one ended); 0 before the first frame.
  [[nodiscard]] Nanoseconds frameEnd() const { return uartBitEdge(epoch_, framesSinceEpoch_ * kUartBitsPerFrame); }
  // When `frames` more frames, sent back to back after the current one, would end.
  [[nodiscard]] Nanoseconds frameEndAfter(std::int64_t frames) const {
    return uartBitEdge(epoch_, (framesSinceEpoch_ + frames) * kUartBitsPerFrame);
  }
  [[nodiscard]] bool level() const { return level_; }

 private:
  Wire wire_;
  BoardObserver& observer_;
  Nanoseconds epoch_ = 0;
  std::int64_t framesSinceEpoch_ = 0;
  bool level_ = true;
};

}  // namespace tarvik::board
