// fw_lcd_message has no module-level variables to show to scenarios.
#include "runner/image_variables.h"

namespace tarvik::board {
std::span<const ImageVariable> imageVariables() { return {}; }
}  // namespace tarvik::board
