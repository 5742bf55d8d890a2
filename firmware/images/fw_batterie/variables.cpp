// fw_batterie's module-level variables, as scenarios name them.
#include <array>

#include "component_types.h"
#include "runner/image_variables.h"

extern volatile float VAL_BAT;
extern volatile uint8 FIN_CONV_BAT;
extern volatile uint16 TENSION_BAT;

namespace tarvik::board {
std::span<const ImageVariable> imageVariables() {
  static const std::array variables{variable("VAL_BAT", VAL_BAT), variable("FIN_CONV_BAT", FIN_CONV_BAT),
                                    variable("TENSION_BAT", TENSION_BAT)};
  return variables;
}
}  // namespace tarvik::board
