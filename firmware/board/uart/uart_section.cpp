// Construction of the uart section.
#include "uart_section.h"

namespace tarvik::board {

UartSection::UartSection(Scheduler&, InterruptController&, BoardObserver&) {}

}  // namespace tarvik::board
