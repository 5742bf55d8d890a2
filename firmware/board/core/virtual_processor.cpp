// Processor time, waits and interrupt delivery, shared by every processor of the board.
#include "virtual_processor.h"

#include <algorithm>

namespace tarvik::board {

VirtualProcessor::VirtualProcessor(Scheduler& scheduler, InterruptController& interrupts)
    : scheduler_(scheduler), interrupts_(interrupts) {}

void VirtualProcessor::setJitterSeed(std::uint64_t seed) {
  jitter_ = true;
  rngState_ = seed;
}

Nanoseconds VirtualProcessor::operationCost() {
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

void VirtualProcessor::advance(Nanoseconds until) {
  while (scheduler_.fireNext(until)) {
    endRunIfStopped();
  }
  scheduler_.setNow(until);
}

bool VirtualProcessor::elapse(Nanoseconds duration) {
  const Nanoseconds until = scheduler_.now() + duration;
  while (!stopRequested_ && scheduler_.fireNext(until)) {
  }
  if (stopRequested_) {
    return false;
  }
  scheduler_.setNow(until);
  return true;
}

void VirtualProcessor::spend(unsigned operations) {
  endRunIfStopped();
  firmwareMayHaveWritten();
  operations_ += operations;
  Nanoseconds cost = 0;
  for (unsigned i = 0; i < operations; ++i) {
    cost += operationCost();
  }
  advance(scheduler_.now() + cost);
  takePendingInterrupts();
}

void VirtualProcessor::takePendingInterrupts() {
  if (inHandler()) {
    return;
  }
  while (auto line = interrupts_.next()) {
    interrupts_.take(*line);
    inHandler_ = true;
    struct Leave {
      bool& flag;
      ~Leave() { flag = false; }
    } leave{inHandler_};
    runHandler(*line);
    firmwareMayHaveWritten();
  }
  endRunIfStopped();
}

void VirtualProcessor::waitUntil(Nanoseconds at) {
  endRunIfStopped();
  while (scheduler_.now() < at) {
    advance(std::min(at, scheduler_.nextEventTime()));
    takePendingInterrupts();
  }
}

bool VirtualProcessor::waitFor(const std::function<bool()>& ready, Nanoseconds bound) {
  endRunIfStopped();
  const Nanoseconds deadline = bound == kNever || bound > kNever - scheduler_.now() ? kNever : scheduler_.now() + bound;
  while (!ready()) {
    if (scheduler_.now() >= deadline) {
      return false;
    }
    const Nanoseconds next = std::min(deadline, scheduler_.nextEventTime());
    if (next == kNever) {
      // Nothing will ever change: the run can only end by being stopped.
      stopIdle();
      endRunIfStopped();
    }
    advance(next);
    takePendingInterrupts();
  }
  return true;
}

void VirtualProcessor::busyDelay(Nanoseconds duration) {
  endRunIfStopped();
  Nanoseconds remaining = duration;
  while (remaining > 0) {
    const Nanoseconds start = scheduler_.now();
    advance(std::min(start + remaining, scheduler_.nextEventTime()));
    remaining -= scheduler_.now() - start;
    takePendingInterrupts();
  }
}

void VirtualProcessor::waitForInterrupt() {
  endRunIfStopped();
  if (inHandler()) {
    return;
  }
  while (!interrupts_.next()) {
    const Nanoseconds next = scheduler_.nextEventTime();
    if (next == kNever) {
      stopIdle();
      endRunIfStopped();
    }
    advance(next);
  }
  takePendingInterrupts();
}

}  // namespace tarvik::board
