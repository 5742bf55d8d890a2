// The run's summary line.
#include "run_summary.h"

#include <fmt/format.h>

#include "scenario/duration.h"

namespace tarvik::runner {

std::string formatRunSummary(const RunSummary& summary) {
  return fmt::format("scenario {}: {} of {} step{}, {} expectation{} checked, {} of virtual time in {:.2f} s",
                     summary.passed ? "passed" : "failed", summary.stepsRun, summary.steps,
                     summary.steps == 1 ? "" : "s", summary.expectationsChecked,
                     summary.expectationsChecked == 1 ? "" : "s", formatInstant(summary.virtualTime),
                     summary.wallSeconds);
}

}  // namespace tarvik::runner
