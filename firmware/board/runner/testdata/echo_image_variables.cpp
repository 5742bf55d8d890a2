// The echo test image's variables, as scenarios name them.
#include <array>

#include "component_types.h"
#include "runner/image_variables.h"

extern volatile uint16 octetsRecus;
extern volatile uint8 dernierOctet;
extern volatile int16 ecart;
extern volatile float consigne;
extern char8 message[8];

namespace tarvik::board {
std::span<const ImageVariable> imageVariables() {
  static const std::array variables{variable("octetsRecus", octetsRecus), variable("dernierOctet", dernierOctet),
                                    variable("ecart", ecart), variable("consigne", consigne),
                                    variable("message", message)};
  return variables;
}
}  // namespace tarvik::board
