// fw_deux_capteurs's module-level variables, as scenarios name them.
#include <array>

#include "component_types.h"
#include "runner/image_variables.h"

extern volatile float VAL_TEMP;
extern volatile uint8 FIN_CONV;
extern volatile uint16 TEMPERATURE;
extern volatile uint8 TEMPERATURE1;
extern volatile uint8 i;
extern volatile uint8 Status_I2C;
extern volatile uint8 ADRESSE_DS1621;

namespace tarvik::board {
std::span<const ImageVariable> imageVariables() {
  static const std::array variables{variable("VAL_TEMP", VAL_TEMP),
                                    variable("FIN_CONV", FIN_CONV),
                                    variable("TEMPERATURE", TEMPERATURE),
                                    variable("TEMPERATURE1", TEMPERATURE1),
                                    variable("i", i),
                                    variable("Status_I2C", Status_I2C),
                                    variable("ADRESSE_DS1621", ADRESSE_DS1621)};
  return variables;
}
}  // namespace tarvik::board
