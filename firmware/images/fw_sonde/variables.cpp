// The probe image's variables, as scenarios name them.
#include <array>

#include "component_types.h"
#include "runner/image_variables.h"

extern volatile uint16 COMPTE_SAR_1;
extern volatile uint16 COMPTE_BAT;
extern volatile uint8 TEMP_DS1621;
extern volatile uint8 Status_I2C;
extern volatile uint8 LECTURES_I2C;
extern volatile uint8 ETAT_LED2;
extern volatile uint32 ECHOS;

namespace tarvik::board {
std::span<const ImageVariable> imageVariables() {
  static const std::array variables{variable("COMPTE_SAR_1", COMPTE_SAR_1),
                                    variable("COMPTE_BAT", COMPTE_BAT),
                                    variable("TEMP_DS1621", TEMP_DS1621),
                                    variable("Status_I2C", Status_I2C),
                                    variable("LECTURES_I2C", LECTURES_I2C),
                                    variable("ETAT_LED2", ETAT_LED2),
                                    variable("ECHOS", ECHOS)};
  return variables;
}
}  // namespace tarvik::board
