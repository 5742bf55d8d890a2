// Choosing round axis labels.
#include "round_ticks.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "number_text.h"

namespace tarvik::sim {

namespace {

// One step of the 1-2-5 sequence: mantissa x 10^exponent.
struct RoundStep {
  int mantissa = 1;
  int exponent = 0;

  double size() const { return mantissa * std::pow(10.0, exponent); }
  RoundStep next() const {
    if (mantissa == 1) return {2, exponent};
    if (mantissa == 2) return {5, exponent};
    return {1, exponent + 1};
  }
  // Multiple k of this step, computed from whole numbers so that 3 x 0.1 is 0.3.
  double multiple(double k) const {
    return exponent >= 0 ? k * mantissa * std::pow(10.0, exponent) : k * mantissa / std::pow(10.0, -exponent);
  }
};

// The first and last multiples of `step` within [low, high], allowing for the rounding of the
// division, so that 1 / 0.1 counts as 10.
std::pair<double, double> multiplesWithin(double low, double high, const RoundStep& step) {
  constexpr double kSlack = 1e-9;
  return {std::ceil(low / step.size() - kSlack), std::floor(high / step.size() + kSlack)};
}

}  // namespace

std::vector<RoundTick> roundTicks(double low, double high, int most, double finest) {
  if (!std::isfinite(low) || !std::isfinite(high) || low > high) return {};
  if (low == high || !std::isfinite(high - low)) {
    std::vector<RoundTick> ends;
    for (double end : {low, high}) {
      if (!ends.empty() && ends.back().value == end) continue;
      std::string label;
      appendNumber(label, end);
      ends.push_back({end, label});
    }
    return ends;
  }
  most = std::max(most, 1);
  // Start a little below the step that would give `most` ticks, and widen until they fit.
  RoundStep step{1, static_cast<int>(std::floor(std::log10((high - low) / most))) - 1};
  while (step.size() < finest) step = step.next();
  const auto count = [&] {
    const auto [first, last] = multiplesWithin(low, high, step);
    return last - first + 1;
  };
  while (count() > most) step = step.next();
  const auto [first, last] = multiplesWithin(low, high, step);
  const int decimals = std::max(0, -step.exponent);
  std::vector<RoundTick> ticks;
  for (double k = first; k <= last; ++k) {
    const double value = step.multiple(k);
    // A zero from a negative multiple's rounding is written 0, not -0.
    std::string label = fmt::format("{:.{}f}", value == 0 ? 0.0 : value, decimals);
    // As the CSV writes numbers: 1 and 0.5, not 1.0 and 0.50.
    if (decimals > 0) {
      label.erase(label.find_last_not_of('0') + 1);
      if (label.back() == '.') label.pop_back();
    }
    ticks.push_back({value, std::move(label)});
  }
  return ticks;
}

}  // namespace tarvik::sim
