// fw_temp_i2c's module-level variables, as scenarios name them.
#include <array>

#include "component_types.h"
#include "runner/image_variables.h"

extern volatile uint8 Status_I2C;
extern volatile uint8 Attente;
extern volatile uint8 ECHEC_MESURE;
extern volatile uint8 CONFIG_DS1621;

namespace tarvik::board {
std::span<const ImageVariable> imageVariables() {
  static const std::array variables{variable("Status_I2C", Status_I2C), variable("Attente", Attente),
                                    variable("ECHEC_MESURE", ECHEC_MESURE), variable("CONFIG_DS1621", CONFIG_DS1621)};
  return variables;
}
}  // namespace tarvik::board
