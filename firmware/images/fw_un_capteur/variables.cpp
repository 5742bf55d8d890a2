// fw_un_capteur's module-level variables, as scenarios name them.
#include <array>

#include "component_types.h"
#include "runner/image_variables.h"

extern volatile float VAL_TEMP;
extern volatile uint8 FIN_CONV;
extern volatile uint16 TEMPERATURE;
extern volatile uint8 TEMPERATURE1;

namespace tarvik::board {
std::span<const ImageVariable> imageVariables() {
  static const std::array variables{variable("VAL_TEMP", VAL_TEMP), variable("FIN_CONV", FIN_CONV),
                                    variable("TEMPERATURE", TEMPERATURE), variable("TEMPERATURE1", TEMPERATURE1)};
  return variables;
}
}  // namespace tarvik::board
