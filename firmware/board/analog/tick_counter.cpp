// Counting clock ticks up to a terminal count.
#include "tick_counter.h"

#include <stdexcept>
#include <utility>

namespace tarvik::board {

TickCounter::TickCounter(Scheduler& scheduler, InterruptController& interrupts, ClockSource& clock, IrqLine line,
                         std::string name, std::int64_t periodValue, std::int64_t maxPeriodValue)
    : scheduler_(scheduler),
      interrupts_(interrupts),
      clock_(clock),
      line_(line),
      name_(std::move(name)),
      ticksPerRequest_(periodValue + 1),
      terminalSlot_(scheduler.addEvent(name_ + " terminal count", [this] { terminalCount(); })) {
  if (periodValue < 1 || periodValue > maxPeriodValue) {
    throw std::invalid_argument(name_ + ": period value " + std::to_string(periodValue) + " is outside 1.." +
                                std::to_string(maxPeriodValue));
  }
  clock_.onChange([this] { reschedule(); });
}

std::int64_t TickCounter::count() const {
  return running_ ? clock_.ticksUntil(scheduler_.now()) - origin_ : heldCount_;
}

void TickCounter::start() {
  if (running_) {
    return;
  }
  origin_ = clock_.ticksUntil(scheduler_.now()) - heldCount_;
  running_ = true;
  reschedule();
}

void TickCounter::stop() {
  if (!running_) {
    return;
  }
  heldCount_ = count();
  running_ = false;
  reschedule();
}

void TickCounter::reload() {
  heldCount_ = 0;
  origin_ = clock_.ticksUntil(scheduler_.now());
  reschedule();
}

void TickCounter::terminalCount() {
  interrupts_.raise(line_);
  origin_ += ticksPerRequest_;
  reschedule();
}

void TickCounter::reschedule() {
  const Nanoseconds at = running_ ? clock_.timeOfTick(origin_ + ticksPerRequest_) : kNever;
  if (at == kNever) {
    scheduler_.cancel(terminalSlot_);
  } else {
    scheduler_.schedule(terminalSlot_, at);
  }
}

}  // namespace tarvik::board
