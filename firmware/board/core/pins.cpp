// Pin levels at reset and their changes.
#include "pins.h"

namespace tarvik::board {

Pins::Pins(Scheduler& scheduler, BoardObserver& observer) : scheduler_(scheduler), observer_(observer) {
  for (const WireFacts& line : kWires) {
    if (isPin(line.wire)) {
      levels_[index(line.wire)] = line.restLevel;
    }
  }
}

void Pins::drive(Wire pin, bool level) {
  if (levels_[index(pin)] == level) {
    return;
  }
  levels_[index(pin)] = level;
  observer_.wireChanged(pin, level, scheduler_.now());
}

void Pins::announce() const {
  for (const WireFacts& line : kWires) {
    if (isPin(line.wire)) {
      observer_.wireChanged(line.wire, levels_[index(line.wire)], scheduler_.now());
    }
  }
}

}  // namespace tarvik::board
