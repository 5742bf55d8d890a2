// The UART's receiver: frames arriving on the RX line from outside, and a 4-byte holding buffer.
//
// A byte counts as received when its stop bit ends. It is then held, flagged when its stop bit
// read 0, or lost when the holding buffer is full or the receiver is off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "core/board_observer.h"
#include "core/scheduler.h"
#include "fifo.h"
#include "serial_line.h"

namespace tarvik::board {

struct ReceivedByte {
  std::uint8_t data = 0;
  bool framingError = false;
};

class UartReceiver {
 public:
  static constexpr std::size_t kHoldingDepth = 4;

  UartReceiver(Scheduler& scheduler, BoardObserver& observer);

  void setEnabled(bool enabled) { enabled_ = enabled; }
  [[nodiscard]] bool enabled() const { return enabled_; }

  // A frame sent to the board: it starts now, or right after the frames still arriving.
  void arrive(ReceivedByte frame);
  // When the last frame sent so far has fully arrived (now or earlier when none is arriving).
  [[nodiscard]] Nanoseconds idleAt() const;
  // Frames sent but not yet complete, the one on the line included.
  [[nodiscard]] std::size_t arriving() const { return arriving_.size(); }

  [[nodiscard]] std::size_t held() const { return holding_.size(); }
  // Takes the oldest held byte, if any.
  std::optional<ReceivedByte> take();
  [[nodiscard]] bool lineLevel() const { return line_.level(); }

 private:
  void startNextFrame();
  void frameEnded();

  Scheduler& scheduler_;
  BoardObserver& observer_;
  SerialLine line_;
  Scheduler::Slot frameEndEvent_;
  // Unbounded: a scenario may send a long text in one step; the line paces it, not the model.
  std::deque<ReceivedByte> arriving_;
  Fifo<ReceivedByte, kHoldingDepth> holding_;
  bool enabled_ = false;
};

}  // namespace tarvik::board
