// Frames arriving on the RX line and the holding buffer they land in.
#include "uart_receiver.h"

namespace tarvik::board {

UartReceiver::UartReceiver(Scheduler& scheduler, BoardObserver& observer)
    : scheduler_(scheduler),
      observer_(observer),
      line_(Wire::UartRx, observer),
      frameEndEvent_(scheduler.addEvent("uart rx frame end", [this] { frameEnded(); })) {}

void UartReceiver::arrive(ReceivedByte frame) {
  arriving_.push_back(frame);
  if (arriving_.size() == 1) {
    startNextFrame();
  }
}

Nanoseconds UartReceiver::idleAt() const {
  if (arriving_.empty()) {
    return line_.frameEnd();
  }
  return line_.frameEndAfter(static_cast<std::int64_t>(arriving_.size()) - 1);
}

std::optional<ReceivedByte> UartReceiver::take() {
  if (holding_.empty()) {
    return std::nullopt;
  }
  return holding_.pop();
}

void UartReceiver::startNextFrame() {
  const ReceivedByte& frame = arriving_.front();
  const Nanoseconds end = line_.beginFrame(scheduler_.now(), uartFrameBits(frame.data, !frame.framingError));
  scheduler_.schedule(frameEndEvent_, end);
}

void UartReceiver::frameEnded() {
  const ReceivedByte frame = arriving_.front();
  arriving_.pop_front();
  RxOutcome outcome = RxOutcome::Lost;
  if (enabled_ && !holding_.full()) {
    holding_.push(frame);
    outcome = frame.framingError ? RxOutcome::HeldWithError : RxOutcome::Held;
  }
  observer_.uartReceived(frame.data, outcome, scheduler_.now());
  if (!arriving_.empty()) {
    startNextFrame();
  } else {
    line_.goIdle(scheduler_.now());
  }
}

}  // namespace tarvik::board
