// Step times, exact.
#include "step_time.h"

#include <algorithm>

#include <fmt/format.h>

#include "usage_error.h"
#include "wide_product.h"

namespace tarvik::sim {

namespace {

// Steps before `step` (the run's first step, 1, is at time 0).
WideProduct stepsBefore(std::int64_t step) { return static_cast<WideProduct>(std::max<std::int64_t>(step - 1, 0)); }

std::int64_t stepAfter(WideProduct stepsBefore, std::int64_t most) {
  return stepsBefore >= static_cast<WideProduct>(most) ? most : static_cast<std::int64_t>(stepsBefore) + 1;
}

}  // namespace

StepTime::StepTime(const std::string& text) : text_(text) {
  const auto parsed = parseExactDecimal(text);
  if (!parsed || parsed->isZero()) {
    throw UsageError(
        fmt::format("--step-time {}: expected the seconds between two steps, a positive decimal such as 0.1 or 10 "
                    "(at most {} significant digits and {} decimals, no exponent)",
                    text, 15, ExactDecimal::kMostScale));
  }
  step_ = *parsed;
}

double StepTime::seconds() const {
  return static_cast<double>(step_.digits) / static_cast<double>(powerOfTen(step_.scale));
}

double StepTime::secondsAt(std::int64_t step) const {
  return static_cast<double>(stepsBefore(step) * step_.digits) / static_cast<double>(powerOfTen(step_.scale));
}

void StepTime::appendSecondsAt(std::string& out, std::int64_t step) const {
  WideProduct value = stepsBefore(step) * step_.digits;
  // Written backwards into a buffer: the digits, with the point `scale` places from the right.
  char text[48];
  char* at = text + sizeof text;
  int written = 0;
  bool significant = false;  // a non-zero decimal has been written, so the zeros after it count
  do {
    const auto digit = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
    if (written < step_.scale) {
      if (digit != '0' || significant) {
        *--at = digit;
        significant = true;
      }
    } else {
      if (written == step_.scale && significant) *--at = '.';
      *--at = digit;
    }
    ++written;
  } while (value > 0 || written <= step_.scale);
  out.append(at, static_cast<std::size_t>(text + sizeof text - at));
}

std::int64_t StepTime::firstStepFrom(const ExactDecimal& time, std::int64_t most) const {
  // Steps before the first at or after `time`: the smallest n with n x step >= time.
  const WideProduct wanted = static_cast<WideProduct>(time.digits) * powerOfTen(step_.scale);
  const WideProduct per = static_cast<WideProduct>(step_.digits) * powerOfTen(time.scale);
  return stepAfter((wanted + per - 1) / per, most);
}

std::int64_t StepTime::lastStepUpTo(const ExactDecimal& time, std::int64_t most) const {
  const WideProduct wanted = static_cast<WideProduct>(time.digits) * powerOfTen(step_.scale);
  const WideProduct per = static_cast<WideProduct>(step_.digits) * powerOfTen(time.scale);
  return stepAfter(wanted / per, most);
}

}  // namespace tarvik::sim
