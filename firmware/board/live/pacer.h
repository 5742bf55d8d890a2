// Where virtual time should be on the host's clock in a live run, and whether the run keeps up.
//
// Virtual time runs FACTOR times faster than the host's clock from an origin. A run that falls
// further behind than a tolerance cannot catch up by running flat out without turning a stall
// (a busy host, a suspended process) into a burst of fast time afterwards: the origin moves to
// the present instead, and the pace goes on from there. Pure arithmetic on instants given by the
// caller, so that the rule is tested without a clock.
#pragma once

#include <optional>

#include "core/virtual_time.h"

namespace tarvik::board::live {

class Pacer {
 public:
  // How far behind a run may fall before the pace starts again from where it is.
  static constexpr Nanoseconds kTolerance = 250 * kMillisecond;

  // `factor` is positive and finite (the command line checks it).
  explicit Pacer(double factor);

  // Virtual time `virtualNow` is reached at host instant `hostNow`: the origin of the pace.
  void start(Nanoseconds virtualNow, Nanoseconds hostNow);

  // The host instant at which virtual instant `virtualAt` is due.
  [[nodiscard]] Nanoseconds hostDueAt(Nanoseconds virtualAt) const;

  // Virtual instant `virtualAt` was reached at host instant `hostNow`. When that is more than the
  // tolerance after it was due, the pace starts again from here and the host time by which the
  // run was behind is returned.
  std::optional<Nanoseconds> reached(Nanoseconds virtualAt, Nanoseconds hostNow);

  [[nodiscard]] double factor() const { return factor_; }

 private:
  double factor_;
  Nanoseconds virtualOrigin_ = 0;
  Nanoseconds hostOrigin_ = 0;
};

// The pace actually kept: virtual time per host time over a sliding window of about a second.
class PaceMeter {
 public:
  static constexpr Nanoseconds kWindow = kSecond;

  void sample(Nanoseconds virtualNow, Nanoseconds hostNow);
  // Virtual seconds per host second over the last window; none before a tenth of a window.
  [[nodiscard]] std::optional<double> pace() const;

 private:
  struct Sample {
    Nanoseconds virtualAt = 0;
    Nanoseconds hostAt = 0;
  };
  std::optional<Sample> windowStart_;
  std::optional<Sample> previousWindowStart_;
  Sample latest_;
};

}  // namespace tarvik::board::live
