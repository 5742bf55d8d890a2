// What watches a run as it goes: the columns once, then one row per step as it is run. A recorder
// keeps nothing per step that grows with the run's length.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tarvik::sim {

// What a column after "step" holds.
enum class ColumnKind : std::uint8_t {
  Input,   // an input fed from outside the diagram, as its block was given it
  Output,  // a block's output
  State,   // 1 while a state is active, else 0
};

class RunRecorder {
 public:
  virtual ~RunRecorder() = default;
  // "step", then, when they are asked for, the inputs by name, the outputs by name and, with
  // state columns, one per state ("Chart/...").
  virtual void begin(std::span<const std::string> columns) = 0;
  // The values of every column after "step", in the order begin() named them.
  virtual void row(std::int64_t step, std::span<const double> values) = 0;
  // The run has ended, or stopped on an error: what was recorded so far is handed on.
  virtual void flush() {}
};

}  // namespace tarvik::sim
