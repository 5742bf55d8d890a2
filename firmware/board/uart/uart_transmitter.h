// The UART's transmitter: a 4-byte hardware queue whose front byte is the one on the line.
//
// A byte leaves the queue when its stop bit ends, so a fifth byte finds room only then. Bytes go
// out back to back while the queue holds any and the transmitter is enabled; the line idles high.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/board_observer.h"
#include "core/scheduler.h"
#include "fifo.h"
#include "serial_line.h"

namespace tarvik::board {

class UartTransmitter {
 public:
  static constexpr std::size_t kQueueDepth = 4;

  UartTransmitter(Scheduler& scheduler, BoardObserver& observer);

  // Disabling lets the byte on the line finish; the bytes behind it wait for the next enable.
  void setEnabled(bool enabled);
  [[nodiscard]] bool enabled() const { return enabled_; }

  [[nodiscard]] bool hasRoom() const { return !queue_.full(); }
  // Queues a byte; there must be room (hasRoom()).
  void queue(std::uint8_t byte);
  // Bytes in the queue, the one on the line included.
  [[nodiscard]] std::size_t queued() const { return queue_.size(); }
  // Nothing on the line and nothing waiting.
  [[nodiscard]] bool idle() const { return !onLine_ && queue_.empty(); }
  [[nodiscard]] bool lineLevel() const { return line_.level(); }

 private:
  void startNextFrame();
  void frameEnded();

  Scheduler& scheduler_;
  BoardObserver& observer_;
  SerialLine line_;
  Scheduler::Slot frameEndEvent_;
  Fifo<std::uint8_t, kQueueDepth> queue_;
  bool enabled_ = false;
  bool onLine_ = false;
};

}  // namespace tarvik::board
