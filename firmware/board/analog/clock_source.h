// A free-running clock of the board (Clock_1, Clock_2). It has no events of its own: its ticks
// fall at whole multiples of its period since reset, and the models it paces ask it when their
// next tick comes, so that a 1 kHz clock costs nothing unless something counts its ticks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/scheduler.h"

namespace tarvik::board {

class ClockSource {
 public:
  // The clock runs from reset.
  ClockSource(const Scheduler& scheduler, std::string name, Nanoseconds period);
  ClockSource(const ClockSource&) = delete;
  ClockSource& operator=(const ClockSource&) = delete;

  // Starting a running clock changes nothing: its phase stays tied to reset.
  void start();
  void stop();
  [[nodiscard]] bool isRunning() const { return running_; }
  [[nodiscard]] Nanoseconds period() const { return period_; }
  [[nodiscard]] const std::string& name() const { return name_; }

  // Ticks produced since reset up to and including `at`, which must not lie before the last
  // start or stop. A tick at the very instant of a stop counts, since the events due at an
  // instant fire before the operation made at that instant.
  [[nodiscard]] std::int64_t ticksUntil(Nanoseconds at) const;
  // When the total of ticks since reset reaches `tick` if the clock keeps running; kNever while
  // it is stopped. `tick` must lie beyond the ticks produced so far.
  [[nodiscard]] Nanoseconds timeOfTick(std::int64_t tick) const;
  // The first tick strictly after now, or kNever while stopped.
  [[nodiscard]] Nanoseconds nextTick() const;

  // `changed` runs after every start or stop that changes the clock, so that the models it
  // paces can move their next event.
  void onChange(std::function<void()> changed);

 private:
  [[nodiscard]] std::int64_t periodsUntil(Nanoseconds at) const { return at / period_; }
  void notify() const;

  const Scheduler& scheduler_;
  std::string name_;
  Nanoseconds period_;
  bool running_ = true;
  Nanoseconds runningSince_ = 0;
  std::int64_t ticksBeforeRun_ = 0;
  std::vector<std::function<void()>> listeners_;
};

}  // namespace tarvik::board
