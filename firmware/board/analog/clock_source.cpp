// Tick arithmetic of a free-running clock.
#include "clock_source.h"

#include <stdexcept>
#include <utility>

namespace tarvik::board {

ClockSource::ClockSource(const Scheduler& scheduler, std::string name, Nanoseconds period)
    : scheduler_(scheduler), name_(std::move(name)), period_(period) {
  if (period_ <= 0) {
    throw std::invalid_argument("clock " + name_ + ": the period must be positive");
  }
}

void ClockSource::start() {
  if (running_) {
    return;
  }
  running_ = true;
  runningSince_ = scheduler_.now();
  notify();
}

void ClockSource::stop() {
  if (!running_) {
    return;
  }
  ticksBeforeRun_ = ticksUntil(scheduler_.now());
  running_ = false;
  notify();
}

std::int64_t ClockSource::ticksUntil(Nanoseconds at) const {
  if (!running_) {
    return ticksBeforeRun_;
  }
  // Ticks in (runningSince_, at]: one restarted exactly on a tick does not produce that tick.
  return ticksBeforeRun_ + periodsUntil(at) - periodsUntil(runningSince_);
}

Nanoseconds ClockSource::timeOfTick(std::int64_t tick) const {
  if (!running_) {
    return kNever;
  }
  return (tick - ticksBeforeRun_ + periodsUntil(runningSince_)) * period_;
}

Nanoseconds ClockSource::nextTick() const {
  if (!running_) {
    return kNever;
  }
  return timeOfTick(ticksUntil(scheduler_.now()) + 1);
}

void ClockSource::onChange(std::function<void()> changed) { listeners_.push_back(std::move(changed)); }

void ClockSource::notify() const {
  for (const auto& changed : listeners_) {
    changed();
  }
}

}  // namespace tarvik::board
