// Construction of the UART section. UART_1 uses no interrupt line.
#include "uart_section.h"

namespace tarvik::board {

UartSection::UartSection(Scheduler& scheduler, InterruptController& /*interrupts*/, BoardObserver& observer)
    : model(scheduler, observer) {}

}  // namespace tarvik::board
