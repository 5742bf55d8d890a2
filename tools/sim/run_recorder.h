// What watches a run as it goes: the columns once, then one row per step as it is run. A recorder
// keeps nothing per step that grows with the run's length.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tarvik::sim {

class RunRecorder {
 public:
  virtual ~RunRecorder() = default;
  // "step", then the outputs by name and, with state columns, one per state ("Chart/...").
  virtual void begin(std::span<const std::string> columns) = 0;
  // The values of every column after "step", in the order begin() named them.
  virtual void row(std::int64_t step, std::span<const double> values) = 0;
  // The run has ended, or stopped on an error: what was recorded so far is handed on.
  virtual void flush() {}
};

}  // namespace tarvik::sim
