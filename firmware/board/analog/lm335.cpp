// The LM335's temperature setting.
#include "lm335.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace tarvik::board {

void Lm335::setCelsius(double celsius) {
  if (!std::isfinite(celsius)) {
    throw std::invalid_argument("lm335: temperature " + std::to_string(celsius) + " is not a finite number");
  }
  celsius_ = celsius;
}

}  // namespace tarvik::board
