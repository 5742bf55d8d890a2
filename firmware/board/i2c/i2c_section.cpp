// Construction of the i2c section.
#include "i2c_section.h"

namespace tarvik::board {

I2cSection::I2cSection(Scheduler&, InterruptController&, BoardObserver&) {}

}  // namespace tarvik::board
