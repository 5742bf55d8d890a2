// The LCD model's screen as the trace reads it.
#pragma once

#include "lcd/hd44780.h"
#include "lcd_screen.h"

namespace tarvik::board {

// Reads `lcd` each time it is called; the model must outlive the source.
[[nodiscard]] LcdScreenSource screenOf(const Hd44780& lcd);

}  // namespace tarvik::board
