// Processor time, waits and interrupt delivery.
#include "processor.h"

#include <algorithm>

namespace tarvik::board {

Processor::Processor(Scheduler& scheduler, InterruptController& interrupts)
    : scheduler_(scheduler), interrupts_(interrupts) {}

void Processor::setJitterSeed(std::uint64_t seed) {
  jitter_ = true;
  rngState_ = seed;
}

Nanoseconds Processor::operationCost() {
  if (!jitter_) {
    return kOperationCost;
  }
  // splitmix64: the same sequence on every host and standard library.
  rngState_ += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = rngState_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return kOperationCost / 2 + static_cast<Nanoseconds>(z % static_cast<std::uint64_t>(kOperationCost + 1));
}

void Processor::throwIfStopped() const {
  if (stopRequested_) {
    throw RunEnded{};
  }
}

void Processor::advance(Nanoseconds until) {
  while (scheduler_.fireNext(until)) {
    throwIfStopped();
  }
  scheduler_.setNow(until);
}

void Processor::spend(unsigned operations) {
  throwIfStopped();
  operations_ += operations;
  Nanoseconds cost = 0;
  for (unsigned i = 0; i < operations; ++i) {
    cost += operationCost();
  }
  advance(scheduler_.now() + cost);
  takePendingInterrupts();
}

void Processor::takePendingInterrupts() {
  if (inHandler_) {
    return;
  }
  while (auto line = interrupts_.next()) {
    interrupts_.clearPending(*line);
    IrqHandler handler = interrupts_.handler(*line);
    if (handler == nullptr) {
      continue;
    }
    inHandler_ = true;
    struct Leave {
      bool& flag;
      ~Leave() { flag = false; }
    } leave{inHandler_};
    // Entry into and return from a handler cost the processor like any operation.
    advance(scheduler_.now() + operationCost());
    handler();
  }
  throwIfStopped();
}

void Processor::waitUntil(Nanoseconds at) {
  throwIfStopped();
  while (scheduler_.now() < at) {
    advance(std::min(at, scheduler_.nextEventTime()));
    takePendingInterrupts();
  }
}

bool Processor::waitFor(const std::function<bool()>& ready, Nanoseconds bound) {
  throwIfStopped();
  const Nanoseconds deadline =
      bound == kNever || bound > kNever - scheduler_.now() ? kNever : scheduler_.now() + bound;
  while (!ready()) {
    if (scheduler_.now() >= deadline) {
      return false;
    }
    const Nanoseconds next = std::min(deadline, scheduler_.nextEventTime());
    if (next == kNever) {
      // Nothing will ever change: the run can only end by being stopped.
      requestStop();
      throwIfStopped();
    }
    advance(next);
    takePendingInterrupts();
  }
  return true;
}

void Processor::busyDelay(Nanoseconds duration) {
  throwIfStopped();
  Nanoseconds remaining = duration;
  while (remaining > 0) {
    const Nanoseconds start = scheduler_.now();
    advance(std::min(start + remaining, scheduler_.nextEventTime()));
    remaining -= scheduler_.now() - start;
    takePendingInterrupts();
  }
}

void Processor::waitForInterrupt() {
  throwIfStopped();
  if (inHandler_) {
    return;
  }
  while (!interrupts_.next()) {
    const Nanoseconds next = scheduler_.nextEventTime();
    if (next == kNever) {
      requestStop();
      throwIfStopped();
    }
    advance(next);
  }
  takePendingInterrupts();
}

}  // namespace tarvik::board
