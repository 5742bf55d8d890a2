// Adapter from the LCD model to the trace's screen source.
#include "hd44780_screen.h"

namespace tarvik::board {

LcdScreenSource screenOf(const Hd44780& lcd) {
  return [&lcd] { return LcdScreen{lcd.displayOn(), {lcd.visibleRowText(0), lcd.visibleRowText(1)}}; };
}

}  // namespace tarvik::board
