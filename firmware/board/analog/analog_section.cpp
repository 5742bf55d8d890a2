// Construction of the analog section.
#include "analog_section.h"

namespace tarvik::board {

AnalogSection::AnalogSection(Scheduler&, InterruptController&, BoardObserver&) {}

}  // namespace tarvik::board
