// A 10-bit successive-approximation converter (ADC_SAR_1, ADC_SAR_BAT).
//
// Conversions are started by the ticks of its pacing clock, never by software: while powered,
// each tick samples the input and, one conversion time later, the result appears and the
// end-of-conversion request is raised on the converter's line. The count is the ideal
// converter's, round(V / LSB) clamped to 0..1023. A forced count stands in for the sensor in
// every conversion until it is released.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "clock_source.h"
#include "core/board_observer.h"
#include "core/interrupt_controller.h"
#include "core/scheduler.h"

namespace tarvik::board {

class SarAdc {
 public:
  static constexpr int kBits = 10;
  static constexpr int kMaxCount = (1 << kBits) - 1;
  // 20 cycles of a 1 MHz converter clock: 4 to sample, one per bit, and 6 to settle and hand
  // the result over. Short enough that a 1 kHz pacing never overlaps two conversions.
  static constexpr Nanoseconds kConversionTime = 20 * kMicrosecond;

  struct Wiring {
    std::string name;
    double fullScaleVolts;
    IrqLine line;
    std::function<double()> input;  // the voltage at the input pin, read when a conversion starts
  };

  SarAdc(Scheduler& scheduler, InterruptController& interrupts, BoardObserver& observer, ClockSource& pacing,
         Wiring wiring);
  SarAdc(const SarAdc&) = delete;
  SarAdc& operator=(const SarAdc&) = delete;

  // Powering up a powered converter changes nothing; powering down abandons a conversion under
  // way. The last result is kept either way.
  void powerUp();
  void powerDown();
  [[nodiscard]] bool isPowered() const { return powered_; }

  // A raw count in 0..1023 for every conversion from now on, or nullopt to give the converter
  // back to its input. A count out of range is refused and changes nothing.
  void forceCount(std::optional<int> count);
  [[nodiscard]] std::optional<int> forcedCount() const { return forced_; }

  [[nodiscard]] std::int16_t result() const { return result_; }
  [[nodiscard]] int countFor(double volts) const;
  [[nodiscard]] double lsbVolts() const { return wiring_.fullScaleVolts / (kMaxCount + 1); }
  [[nodiscard]] const std::string& name() const { return wiring_.name; }

 private:
  void startConversion();
  void endConversion();
  void scheduleNextStart();

  Scheduler& scheduler_;
  InterruptController& interrupts_;
  BoardObserver& observer_;
  ClockSource& pacing_;
  Wiring wiring_;
  Scheduler::Slot startSlot_;
  Scheduler::Slot endSlot_;
  bool powered_ = false;
  std::optional<int> forced_;
  int sampled_ = 0;
  std::int16_t result_ = 0;
};

}  // namespace tarvik::board
