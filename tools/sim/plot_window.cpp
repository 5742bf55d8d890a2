// Reading the plot's window.
#include "plot_window.h"

#include <fmt/format.h>

#include "run_bounds.h"
#include "usage_error.h"

namespace tarvik::sim {

namespace {

// Reads one end of a step range. Empty text is an end left out, so the run's own bound applies.
// Anything else must be a whole number from 1 to kMostSteps. parseWholeNumber accepts "0", so the
// check for less than 1 is what refuses it. The message quotes the whole range and this end.
std::optional<std::int64_t> stepEnd(const std::string& range, const std::string& end) {
  if (end.empty()) return std::nullopt;
  const auto step = parseWholeNumber(end, kMostSteps);
  if (!step || *step < 1) {
    throw UsageError(
        fmt::format("--plot-range {}: '{}' is not a step number (a whole number from 1 to {}; "
                    "give --step-time to write the range in seconds)",
                    range, end, kMostSteps));
  }
  return step;
}

// Reads one end as exact decimal seconds, with empty text again meaning the end was left out. Text
// that parseExactDecimal refuses throws with the whole range quoted.
std::optional<ExactDecimal> timeEnd(const std::string& range, const std::string& end) {
  if (end.empty()) return std::nullopt;
  const auto time = parseExactDecimal(end);
  if (!time) {
    throw UsageError(
        fmt::format("--plot-range {}: '{}' is not a time in seconds (with --step-time, the range is "
                    "in seconds: a decimal from 0, such as 12.5)",
                    range, end));
  }
  return time;
}

}  // namespace

PlotWindow plotWindow(const std::string& text, const std::optional<StepTime>& stepTime) {
  // The text is split at the first colon, so "5:" leaves TO open and ":" leaves both ends open.
  // "3:4:5" gives TO "4:5", which the end readers then refuse.
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) {
    throw UsageError(fmt::format("--plot-range {}: expected FROM:TO, either end left out for the run's own", text));
  }
  const std::string from = text.substr(0, colon), to = text.substr(colon + 1);
  PlotWindow window;
  if (!stepTime) {
    window.first = stepEnd(text, from);
    window.last = stepEnd(text, to);
    if (window.first && window.last && *window.first > *window.last) {
      throw UsageError(fmt::format("--plot-range {}: FROM is after TO", text));
    }
    return window;
  }
  // The times are compared before either is turned into a step, so a range such as 2.5:1 is
  // refused as FROM after TO.
  const auto start = timeEnd(text, from), end = timeEnd(text, to);
  if (start && end && *end < *start) throw UsageError(fmt::format("--plot-range {}: FROM is after TO", text));
  if (start) window.first = stepTime->firstStepFrom(*start, kMostSteps);
  if (end) window.last = stepTime->lastStepUpTo(*end, kMostSteps);
  // Two times in order can still map to a first step after the last step. That happens when no
  // step's time lies between them, which the comparison of the times cannot catch.
  if (window.first && window.last && *window.first > *window.last) {
    throw UsageError(
        fmt::format("--plot-range {}: no step's time is in it (the steps are {} s apart)", text, stepTime->text()));
  }
  return window;
}

}  // namespace tarvik::sim
