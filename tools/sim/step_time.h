// The time of each step of a fixed-step discrete run, as a block-diagram simulator logs it: the
// run starts at t = 0, so step N is at (N - 1) x the step time. Kept as an exact decimal, so that
// the time column holds the decimals the user would write and a time window picks the steps whose
// times fall in it without rounding.
#pragma once

#include <cstdint>
#include <string>

#include "exact_decimal.h"

namespace tarvik::sim {

class StepTime {
 public:
  // Refuses (UsageError naming --step-time) anything but a positive decimal of at most 15
  // significant digits and 15 decimals.
  explicit StepTime(const std::string& text);

  const std::string& text() const { return text_; }
  double seconds() const;                     // the step time
  double secondsAt(std::int64_t step) const;  // step N's time, N from 1
  // Step N's time as the shortest decimal that is it exactly (`0`, `0.3`, `1845`).
  void appendSecondsAt(std::string& out, std::int64_t step) const;

  // The first step whose time is `time` or later, and the last whose time is `time` or earlier;
  // each at most `most`.
  std::int64_t firstStepFrom(const ExactDecimal& time, std::int64_t most) const;
  std::int64_t lastStepUpTo(const ExactDecimal& time, std::int64_t most) const;

 private:
  std::string text_;
  ExactDecimal step_;
};

}  // namespace tarvik::sim
