// The processor as the virtual board sees it: infinitely fast between component operations,
// charged a small fixed cost per operation, and the only place where interrupts are taken.
//
// This class holds what every processor of the board shares: the cost of operations and its
// jitter, the waits that advance the clock event by event and take pending interrupts as they
// come, the rule that a handler runs to completion and is never nested, and the stop. What
// differs between a firmware run as host code and one run on an emulated core is left to the
// subclass: how the handler of a line runs, and how a run ends (see execution_context.h).
#pragma once

#include <cstdint>
#include <functional>

#include "execution_context.h"
#include "interrupt_controller.h"
#include "scheduler.h"

namespace tarvik::board {

class VirtualProcessor : public ExecutionContext {
 public:
  // The default cost of one component operation: about two dozen bus cycles at 24 MHz.
  static constexpr Nanoseconds kOperationCost = 1 * kMicrosecond;

  VirtualProcessor(Scheduler& scheduler, InterruptController& interrupts);
  VirtualProcessor(const VirtualProcessor&) = delete;
  VirtualProcessor& operator=(const VirtualProcessor&) = delete;

  // Varies each operation's cost by a seeded amount (between half and one and a half times the
  // cost), so that a scenario can be run over other interleavings and still be replayed.
  void setJitterSeed(std::uint64_t seed);

  void spend(unsigned operations = 1) override;
  void waitUntil(Nanoseconds at) override;
  bool waitFor(const std::function<bool()>& ready, Nanoseconds bound = kNever) override;
  void busyDelay(Nanoseconds duration) override;
  void waitForInterrupt() override;
  void takePendingInterrupts() override;
  // Whether a handler runs, for every rule here that keeps handlers from nesting. A processor
  // whose handlers may also be entered between its own instructions, outside these waits, says so
  // by widening it.
  [[nodiscard]] bool inHandler() const override { return inHandler_; }

  void requestStop() override { stopRequested_ = true; }
  [[nodiscard]] bool stopRequested() const override { return stopRequested_; }

  // For a processor whose own instructions take time: lets `duration` pass, firing the events
  // due meanwhile, and takes no interrupt. Returns false, without ending the run, as soon as the
  // run is over (the clock then stays at the event that stopped it), so that the caller can
  // leave its foreign frames before it ends the run.
  bool elapse(Nanoseconds duration);

  // Component operations charged since reset.
  [[nodiscard]] std::uint64_t operations() const { return operations_; }

  // Someone who looks at the firmware's memory whenever it may have changed (a scenario waiting
  // on a variable), told with the clock at the instant the writes are done: before each
  // operation is charged, since the code before it has run; after each interrupt handler; and,
  // on a processor that runs instructions, after each block of them. At most one; an empty
  // function for none, which is all the processor then pays: one test per operation or block.
  void watchFirmwareMemory(std::function<void()> watch) { firmwareWatch_ = std::move(watch); }

  // Whether the run was stopped because nothing could change any more: no event left on the
  // clock and the firmware waiting for one.
  [[nodiscard]] bool stoppedIdle() const { return stoppedIdle_; }

 protected:
  // The cost of the next operation, jitter included.
  Nanoseconds operationCost();
  // Advances to `until` one event at a time, ending the run as soon as it is over.
  void advance(Nanoseconds until);
  [[nodiscard]] Scheduler& scheduler() { return scheduler_; }
  [[nodiscard]] InterruptController& interrupts() { return interrupts_; }

  // Runs the handler of `line` to completion, its request already cleared; the processor is
  // marked in a handler meanwhile. Entry and return cost what the processor says they cost.
  virtual void runHandler(IrqLine line) = 0;
  // Ends the run once a stop is requested; must not return (see execution_context.h).
  [[noreturn]] virtual void endRun() = 0;

  void firmwareMayHaveWritten() {
    if (firmwareWatch_) [[unlikely]] {
      firmwareWatch_();
    }
  }
  // Stops the run because nothing is left on the clock that could wake the firmware.
  void stopIdle() {
    stoppedIdle_ = true;
    requestStop();
  }

 private:
  void endRunIfStopped() {
    if (stopRequested_) {
      endRun();
    }
  }

  Scheduler& scheduler_;
  InterruptController& interrupts_;
  bool inHandler_ = false;
  bool stopRequested_ = false;
  bool stoppedIdle_ = false;
  bool jitter_ = false;
  std::uint64_t rngState_ = 0;
  std::uint64_t operations_ = 0;
  std::function<void()> firmwareWatch_;
};

}  // namespace tarvik::board
