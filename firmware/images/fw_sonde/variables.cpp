// The probe image's variables, as scenarios name them.
#include <array>

#include "component_types.h"
#include "runner/image_variables.h"

extern volatile uint8 compteur;

namespace tarvik::board {
std::span<const ImageVariable> imageVariables() {
  static const std::array variables{variable("compteur", compteur)};
  return variables;
}
}  // namespace tarvik::board
