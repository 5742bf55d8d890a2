// Conversions of a SAR converter paced by its clock.
#include "sar_adc.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

namespace tarvik::board {

SarAdc::SarAdc(Scheduler& scheduler, InterruptController& interrupts, BoardObserver& observer, ClockSource& pacing,
               Wiring wiring)
    : scheduler_(scheduler),
      interrupts_(interrupts),
      observer_(observer),
      pacing_(pacing),
      wiring_(std::move(wiring)),
      startSlot_(scheduler.addEvent(wiring_.name + " conversion start", [this] { startConversion(); })),
      endSlot_(scheduler.addEvent(wiring_.name + " end of conversion", [this] { endConversion(); })) {
  pacing_.onChange([this] { scheduleNextStart(); });
}

void SarAdc::powerUp() {
  if (powered_) {
    return;
  }
  powered_ = true;
  scheduleNextStart();
}

void SarAdc::powerDown() {
  powered_ = false;
  scheduler_.cancel(startSlot_);
  scheduler_.cancel(endSlot_);
}

void SarAdc::forceCount(std::optional<int> count) {
  if (count && (*count < 0 || *count > kMaxCount)) {
    throw std::out_of_range(fmt::format("{}: forced count {} is outside 0..{}", wiring_.name, *count, kMaxCount));
  }
  forced_ = count;
  observer_.note(
      count ? fmt::format("{} forced to {}", wiring_.name, *count) : fmt::format("{} back to its input", wiring_.name),
      scheduler_.now());
}

int SarAdc::countFor(double volts) const {
  // Written so that a NaN input reads as 0 too.
  if (!(volts > 0.0)) {
    return 0;
  }
  const double steps = std::round(volts / lsbVolts());
  return steps >= kMaxCount ? kMaxCount : static_cast<int>(steps);
}

void SarAdc::startConversion() {
  sampled_ = forced_ ? *forced_ : countFor(wiring_.input());
  scheduler_.schedule(endSlot_, scheduler_.now() + kConversionTime);
  scheduleNextStart();
}

void SarAdc::endConversion() {
  result_ = static_cast<std::int16_t>(sampled_);
  observer_.conversionDone(wiring_.line, sampled_, scheduler_.now());
  interrupts_.raise(wiring_.line);
}

void SarAdc::scheduleNextStart() {
  const Nanoseconds at = powered_ ? pacing_.nextTick() : kNever;
  if (at == kNever) {
    scheduler_.cancel(startSlot_);
  } else {
    scheduler_.schedule(startSlot_, at);
  }
}

}  // namespace tarvik::board
