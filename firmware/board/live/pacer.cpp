// The pace of a live run.
#include "pacer.h"

#include <cmath>

namespace tarvik::board::live {

Pacer::Pacer(double factor) : factor_(factor) {}

void Pacer::start(Nanoseconds virtualNow, Nanoseconds hostNow) {
  virtualOrigin_ = virtualNow;
  hostOrigin_ = hostNow;
}

Nanoseconds Pacer::hostDueAt(Nanoseconds virtualAt) const {
  // In double: an hour of virtual time at a factor of 0.001 is 3.6e15 ns, well within its exact range.
  const double hostElapsed = static_cast<double>(virtualAt - virtualOrigin_) / factor_;
  return hostOrigin_ + static_cast<Nanoseconds>(std::llround(hostElapsed));
}

std::optional<Nanoseconds> Pacer::reached(Nanoseconds virtualAt, Nanoseconds hostNow) {
  const Nanoseconds late = hostNow - hostDueAt(virtualAt);
  if (late <= kTolerance) {
    return std::nullopt;
  }
  start(virtualAt, hostNow);
  return late;
}

void PaceMeter::sample(Nanoseconds virtualNow, Nanoseconds hostNow) {
  latest_ = {virtualNow, hostNow};
  if (!windowStart_) {
    windowStart_ = latest_;
    return;
  }
  // Two windows overlap by half, so that the figure always covers between half a window and a
  // whole one and never jumps back to a short, noisy span.
  if (hostNow - windowStart_->hostAt >= kWindow / 2) {
    previousWindowStart_ = windowStart_;
    windowStart_ = latest_;
  }
}

std::optional<double> PaceMeter::pace() const {
  const std::optional<Sample>& from = previousWindowStart_ ? previousWindowStart_ : windowStart_;
  if (!from || latest_.hostAt - from->hostAt < kWindow / 10) {
    return std::nullopt;
  }
  return static_cast<double>(latest_.virtualAt - from->virtualAt) / static_cast<double>(latest_.hostAt - from->hostAt);
}

}  // namespace tarvik::board::live
