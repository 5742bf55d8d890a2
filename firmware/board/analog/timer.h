// Timer_1: a 16-bit timer of Clock_1 ticks whose period end requests ISR_1.
#pragma once

#include <utility>

#include "tick_counter.h"

namespace tarvik::board {

class Timer final : public TickCounter {
 public:
  static constexpr std::int64_t kMaxPeriodValue = 0xFFFF;

  Timer(Scheduler& scheduler, InterruptController& interrupts, ClockSource& clock, IrqLine line, std::string name,
        std::int64_t periodValue)
      : TickCounter(scheduler, interrupts, clock, line, std::move(name), periodValue, kMaxPeriodValue) {}
};

}  // namespace tarvik::board
