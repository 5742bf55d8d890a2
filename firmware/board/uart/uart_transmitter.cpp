// Shifting queued bytes out on the TX line.
#include "uart_transmitter.h"

namespace tarvik::board {

UartTransmitter::UartTransmitter(Scheduler& scheduler, BoardObserver& observer)
    : scheduler_(scheduler),
      observer_(observer),
      line_(Wire::UartTx, observer),
      frameEndEvent_(scheduler.addEvent("uart tx frame end", [this] { frameEnded(); })) {}

void UartTransmitter::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (enabled_ && !onLine_ && !queue_.empty()) {
    startNextFrame();
  }
}

void UartTransmitter::queue(std::uint8_t byte) {
  queue_.push(byte);
  if (enabled_ && !onLine_) {
    startNextFrame();
  }
}

void UartTransmitter::startNextFrame() {
  onLine_ = true;
  const Nanoseconds end = line_.beginFrame(scheduler_.now(), uartFrameBits(queue_.front(), true));
  scheduler_.schedule(frameEndEvent_, end);
}

void UartTransmitter::frameEnded() {
  onLine_ = false;
  observer_.uartSent(queue_.pop(), scheduler_.now());
  if (enabled_ && !queue_.empty()) {
    startNextFrame();
  } else {
    line_.goIdle(scheduler_.now());
  }
}

}  // namespace tarvik::board
