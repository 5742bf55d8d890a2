// The last line a run with a scenario writes on standard error: whether the scenario passed, how
// far it went, how much it checked, and how long the run took in virtual and in wall time.
#pragma once

#include <cstddef>
#include <string>

#include "core/virtual_time.h"

namespace tarvik::runner {

struct RunSummary {
  bool passed = false;
  std::size_t stepsRun = 0;
  std::size_t steps = 0;
  std::size_t expectationsChecked = 0;
  board::Nanoseconds virtualTime = 0;
  double wallSeconds = 0.0;
};

// "scenario passed: 14 of 14 steps, 9 expectations checked, 2.105000000 s of virtual time in
// 0.31 s". The wall time, the one figure that differs between two runs of the same scenario, is
// the line's end: " in SECONDS s".
std::string formatRunSummary(const RunSummary& summary);

}  // namespace tarvik::runner
