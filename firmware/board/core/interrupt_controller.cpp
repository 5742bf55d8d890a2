// Requests, handlers, and the choice of the next interrupt to take.
#include "interrupt_controller.h"

namespace tarvik::board {

void InterruptController::raise(IrqLine line) {
  Line& requested = state(line);
  if (!requested.pending) {
    requested.pending = true;
    if (listener_ != nullptr) {
      listener_->interruptRequest(line, IrqRequest::Raised, running_);
    }
  }
}

void InterruptController::clearPending(IrqLine line) {
  Line& requested = state(line);
  if (requested.pending) {
    requested.pending = false;
    if (listener_ != nullptr) {
      listener_->interruptRequest(line, IrqRequest::Cleared, running_);
    }
  }
}

void InterruptController::take(IrqLine line) {
  state(line).pending = false;
  if (listener_ != nullptr) {
    listener_->interruptRequest(line, IrqRequest::Taken, running_);
  }
}

void InterruptController::handlerEntered(IrqLine line) {
  running_ = line;
  if (listener_ != nullptr) {
    listener_->interruptHandler(line, true);
  }
}

void InterruptController::handlerReturned(IrqLine line) {
  running_.reset();
  if (listener_ != nullptr) {
    listener_->interruptHandler(line, false);
  }
}

bool InterruptController::requestWaiting() const {
  for (const Line& line : lines_) {
    if (line.pending && line.enabled) {
      return true;
    }
  }
  return false;
}

std::optional<IrqLine> InterruptController::next() const {
  if (!globalEnable_) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < kIrqLineCount; ++i) {
    if (lines_[i].pending && lines_[i].enabled) {
      return static_cast<IrqLine>(i);
    }
  }
  return std::nullopt;
}

}  // namespace tarvik::board
