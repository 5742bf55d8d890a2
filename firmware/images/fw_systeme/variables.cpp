// The integrated image's module-level variables, as scenarios name them.
#include <array>

#include "component_types.h"
#include "runner/image_variables.h"

extern volatile float VAL_TEMP;
extern volatile uint8 FIN_CONV_TEMP;
extern volatile uint16 TEMPERATURE;
extern volatile uint8 TEMPERATURE1;
extern volatile uint8 i;
extern volatile uint8 Status_I2C;
extern volatile uint8 ADRESSE_DS1621;
extern volatile float VAL_BAT;
extern volatile uint8 FIN_CONV_BAT;
extern volatile uint16 TENSION_BAT;
extern uint8 identifiant[6];
extern uint8 tensionBatt[2];
extern uint8 temperature[2];
extern uint8 trame[50];

namespace tarvik::board {
std::span<const ImageVariable> imageVariables() {
  static const std::array variables{variable("VAL_TEMP", VAL_TEMP),
                                    variable("FIN_CONV_TEMP", FIN_CONV_TEMP),
                                    variable("TEMPERATURE", TEMPERATURE),
                                    variable("TEMPERATURE1", TEMPERATURE1),
                                    variable("i", i),
                                    variable("Status_I2C", Status_I2C),
                                    variable("ADRESSE_DS1621", ADRESSE_DS1621),
                                    variable("VAL_BAT", VAL_BAT),
                                    variable("FIN_CONV_BAT", FIN_CONV_BAT),
                                    variable("TENSION_BAT", TENSION_BAT),
                                    variable("identifiant", identifiant),
                                    variable("tensionBatt", tensionBatt),
                                    variable("temperature", temperature),
                                    variable("trame", trame)};
  return variables;
}
}  // namespace tarvik::board
