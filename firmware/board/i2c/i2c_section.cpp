// The I2C section: the thermometer is wired to the master's bus at its address pins' 0x48.
#include "i2c_section.h"

namespace tarvik::board {

I2cSection::I2cSection(Scheduler& scheduler, InterruptController& /*interrupts*/, BoardObserver& observer)
    : master(scheduler, observer), ds1621(scheduler, observer, Ds1621::kDefaultAddress) {
  master.attach(ds1621);
}

}  // namespace tarvik::board
