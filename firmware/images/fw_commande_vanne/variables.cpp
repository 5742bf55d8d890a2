// fw_commande_vanne's module-level variables, as scenarios name them.
#include <array>

#include "component_types.h"
#include "runner/image_variables.h"

extern char8 trameCommande[256];
extern uint8 i;
extern char8 caractere;
extern int8 commande;

namespace tarvik::board {
std::span<const ImageVariable> imageVariables() {
  static const std::array variables{variable("trameCommande", trameCommande), variable("i", i),
                                    variable("caractere", caractere), variable("commande", commande)};
  return variables;
}
}  // namespace tarvik::board
