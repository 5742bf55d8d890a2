// Pin levels at reset and their changes.
#include "pins.h"

namespace tarvik::board {

Pins::Pins(Scheduler& scheduler, BoardObserver& observer) : scheduler_(scheduler), observer_(observer) {
  // At rest: push-buttons released, the contact closed, the analog sensor selected, outputs low.
  levels_[index(Wire::SW1)] = true;
  levels_[index(Wire::BP1)] = true;
  levels_[index(Wire::BP2)] = true;
  levels_[index(Wire::Pin_7)] = false;
}

bool Pins::isInput(Wire pin) {
  return pin == Wire::SW1 || pin == Wire::Pin_7 || pin == Wire::BP1 || pin == Wire::BP2;
}

bool Pins::isOutput(Wire pin) {
  return pin == Wire::alim || pin == Wire::CommandeDeclenchement || pin == Wire::LED2 || pin == Wire::LED3;
}

void Pins::drive(Wire pin, bool level) {
  if (levels_[index(pin)] == level) {
    return;
  }
  levels_[index(pin)] = level;
  observer_.wireChanged(pin, level, scheduler_.now());
}

void Pins::announce() const {
  for (std::size_t i = 0; i < kWireCount; ++i) {
    const auto pin = static_cast<Wire>(i);
    if (isInput(pin) || isOutput(pin)) {
      observer_.wireChanged(pin, levels_[i], scheduler_.now());
    }
  }
}

}  // namespace tarvik::board
