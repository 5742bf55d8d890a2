// Construction of the LCD section.
#include "lcd_section.h"

namespace tarvik::board {

LcdSection::LcdSection(Scheduler& scheduler, InterruptController&, BoardObserver& observer)
    : model(scheduler, observer) {}

}  // namespace tarvik::board
