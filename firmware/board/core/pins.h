// The board's digital pins: inputs driven from outside (push-buttons read 1 at rest and 0
// pressed), outputs driven by the firmware. Each pin is one line of the VCD.
#pragma once

#include <array>

#include "board_observer.h"
#include "scheduler.h"
#include "wires.h"

namespace tarvik::board {

class Pins {
 public:
  Pins(Scheduler& scheduler, BoardObserver& observer);

  // The level of any pin, input or output.
  [[nodiscard]] bool level(Wire pin) const { return levels_[index(pin)]; }
  // Drives a pin to a level; notifies only on a change.
  void drive(Wire pin, bool level);

  // Announces every pin's level at the start of a run.
  void announce() const;

 private:
  static std::size_t index(Wire pin) { return static_cast<std::size_t>(pin); }

  Scheduler& scheduler_;
  BoardObserver& observer_;
  std::array<bool, kWireCount> levels_{};
};

}  // namespace tarvik::board
