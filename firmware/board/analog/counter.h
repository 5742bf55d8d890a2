// Counter_1: an 8-bit counter of Clock_2 ticks whose terminal count requests ISR_COMPTEUR.
#pragma once

#include <utility>

#include "tick_counter.h"

namespace tarvik::board {

class Counter final : public TickCounter {
 public:
  static constexpr std::int64_t kMaxPeriodValue = 0xFF;

  Counter(Scheduler& scheduler, InterruptController& interrupts, ClockSource& clock, IrqLine line, std::string name,
          std::int64_t periodValue)
      : TickCounter(scheduler, interrupts, clock, line, std::move(name), periodValue, kMaxPeriodValue) {}
};

}  // namespace tarvik::board
