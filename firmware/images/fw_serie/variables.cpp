// fw_serie's module-level variables, as scenarios name them.
#include <array>

#include "component_types.h"
#include "runner/image_variables.h"

extern uint8 trame[6];

namespace tarvik::board {
std::span<const ImageVariable> imageVariables() {
  static const std::array variables{variable("trame", trame)};
  return variables;
}
}  // namespace tarvik::board
