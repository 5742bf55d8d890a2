// The battery's voltage setting.
#include "battery.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace tarvik::board {

void Battery::setVolts(double volts) {
  if (!std::isfinite(volts)) {
    throw std::invalid_argument("battery: voltage " + std::to_string(volts) + " is not a finite number");
  }
  volts_ = volts;
}

}  // namespace tarvik::board
