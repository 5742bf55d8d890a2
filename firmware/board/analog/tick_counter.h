// What the counter and the timer have in common: a count of the ticks of one clock that, on
// reaching its terminal count, requests an interrupt and starts over. The count is derived from
// the clock's tick total, so only the terminal counts are events on the virtual clock.
#pragma once

#include <cstdint>
#include <string>

#include "clock_source.h"
#include "core/interrupt_controller.h"
#include "core/scheduler.h"

namespace tarvik::board {

class TickCounter {
 public:
  TickCounter(const TickCounter&) = delete;
  TickCounter& operator=(const TickCounter&) = delete;

  // Runs from the count held; a running counter is left as it is.
  void start();
  // Halts the count where it is.
  void stop();
  // Back to a count of zero, as the initialisation does, whether running or not.
  void reload();

  [[nodiscard]] bool isRunning() const { return running_; }
  // Ticks counted since the last terminal count (or reload).
  [[nodiscard]] std::int64_t count() const;
  [[nodiscard]] std::int64_t ticksPerRequest() const { return ticksPerRequest_; }
  [[nodiscard]] const std::string& name() const { return name_; }

 protected:
  // A period value p gives a terminal count every p + 1 ticks, as the period register does.
  TickCounter(Scheduler& scheduler, InterruptController& interrupts, ClockSource& clock, IrqLine line, std::string name,
              std::int64_t periodValue, std::int64_t maxPeriodValue);
  ~TickCounter() = default;

 private:
  void terminalCount();
  void reschedule();

  Scheduler& scheduler_;
  InterruptController& interrupts_;
  ClockSource& clock_;
  IrqLine line_;
  std::string name_;
  std::int64_t ticksPerRequest_;
  Scheduler::Slot terminalSlot_;
  bool running_ = false;
  // While running: the clock's tick total at which the count was zero.
  std::int64_t origin_ = 0;
  // While halted: the count kept.
  std::int64_t heldCount_ = 0;
};

}  // namespace tarvik::board
