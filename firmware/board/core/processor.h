// The processor as the virtual board sees it: infinitely fast between component operations,
// charged a small fixed cost per operation, and the only place where interrupts are taken.
//
// The firmware runs on the caller's stack. Waits advance the clock event by event and take
// pending interrupts as they come; a handler runs to completion and is never nested. When the
// run is over, the next operation throws RunEnded, which unwinds the image back to the runner.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "interrupt_controller.h"
#include "scheduler.h"

namespace tarvik::board {

// Thrown out of a component operation when the run is over; caught by the runner only.
struct RunEnded {};

class Processor {
 public:
  // The default cost of one component operation: about two dozen bus cycles at 24 MHz.
  static constexpr Nanoseconds kOperationCost = 1 * kMicrosecond;

  Processor(Scheduler& scheduler, InterruptController& interrupts);

  // Varies each operation's cost by a seeded amount (between half and one and a half times the
  // cost), so that a scenario can be run over other interleavings and still be replayed.
  void setJitterSeed(std::uint64_t seed);

  // Charges the processor time of `operations` operations, then takes pending interrupts.
  void spend(unsigned operations = 1);
  // Waits, with interrupts taken meanwhile, until the clock reaches `at`.
  void waitUntil(Nanoseconds at);
  // Waits until `ready()` holds or `bound` has passed; returns ready(). The predicate must only
  // change when an event fires.
  bool waitFor(const std::function<bool()>& ready, Nanoseconds bound = kNever);
  // A busy wait counted in processor cycles: time spent in handlers meanwhile does not count.
  void busyDelay(Nanoseconds duration);
  // Sleeps until an interrupt is taken.
  void waitForInterrupt();
  // Takes every pending, enabled interrupt, one after the other.
  void takePendingInterrupts();

  [[nodiscard]] bool inHandler() const { return inHandler_; }
  [[nodiscard]] std::uint64_t operations() const { return operations_; }

  // Ends the run: the current operation finishes its event, then RunEnded is thrown.
  void requestStop() { stopRequested_ = true; }
  [[nodiscard]] bool stopRequested() const { return stopRequested_; }

 private:
  Nanoseconds operationCost();
  // Advances to `until` one event at a time, stopping the run as soon as it is over.
  void advance(Nanoseconds until);
  void throwIfStopped() const;

  Scheduler& scheduler_;
  InterruptController& interrupts_;
  bool inHandler_ = false;
  bool stopRequested_ = false;
  bool jitter_ = false;
  std::uint64_t rngState_ = 0;
  std::uint64_t operations_ = 0;
};

}  // namespace tarvik::board
