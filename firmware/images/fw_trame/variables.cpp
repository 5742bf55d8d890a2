// The frame images' module-level variables, as scenarios name them.
#include <array>

#include "component_types.h"
#include "runner/image_variables.h"

extern uint8 identifiant[6];
extern uint16 TEMPERATURE;
extern uint16 TENSION_BAT;
extern uint8 temperature[2];
extern uint8 tensionBatt[2];
extern uint8 trame[50];

namespace tarvik::board {
std::span<const ImageVariable> imageVariables() {
  static const std::array variables{variable("identifiant", identifiant), variable("TEMPERATURE", TEMPERATURE),
                                    variable("TENSION_BAT", TENSION_BAT), variable("temperature", temperature),
                                    variable("tensionBatt", tensionBatt), variable("trame", trame)};
  return variables;
}
}  // namespace tarvik::board
