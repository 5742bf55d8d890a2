// The stretch of a run that the plot draws: --plot-range FROM:TO in steps or, with a step time,
// in seconds, either end left out for the run's own. Only the steps inside are summarised, so
// that a window onto a long run is drawn as exactly as a short run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "step_time.h"

namespace tarvik::sim {

struct PlotWindow {
  std::optional<std::int64_t> first = std::nullopt;  // none: from the run's first step
  std::optional<std::int64_t> last = std::nullopt;   // none: to its last

  bool contains(std::int64_t step) const { return (!first || step >= *first) && (!last || step <= *last); }
};

// Reads --plot-range's text: steps from 1 to the most a run takes without a step time, seconds
// from 0 with one (the steps whose times fall within). Refuses (UsageError naming --plot-range)
// anything else, FROM after TO, and a range of seconds between two steps' times.
PlotWindow plotWindow(const std::string& text, const std::optional<StepTime>& stepTime);

}  // namespace tarvik::sim
