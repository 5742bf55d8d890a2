// The analog section's wiring: which clock paces what, and what each converter reads.
#include "analog_section.h"

namespace tarvik::board {

AnalogSection::AnalogSection(Scheduler& scheduler, InterruptController& interrupts, BoardObserver& observer)
    : clock1(scheduler, "Clock_1", kClock1Period),
      clock2(scheduler, "Clock_2", kClock2Period),
      counter1(scheduler, interrupts, clock2, IrqLine::Compteur, "Counter_1", kCounter1PeriodValue),
      timer1(scheduler, interrupts, clock1, IrqLine::Timer1, "Timer_1", kTimer1PeriodValue),
      adcSar1(scheduler, interrupts, observer, clock1,
              SarAdc::Wiring{"ADC_SAR_1", kAdcSar1FullScaleVolts, IrqLine::AdcSar1,
                             [this] { return pga1.output(lm335.volts() * kSensorDivider); }}),
      adcSarBat(scheduler, interrupts, observer, clock2,
                SarAdc::Wiring{"ADC_SAR_BAT", kAdcSarBatFullScaleVolts, IrqLine::AdcSarBat,
                               [this] { return battery.volts(); }}) {}

}  // namespace tarvik::board
