// Construction of the lcd section.
#include "lcd_section.h"

namespace tarvik::board {

LcdSection::LcdSection(Scheduler&, InterruptController&, BoardObserver&) {}

}  // namespace tarvik::board
