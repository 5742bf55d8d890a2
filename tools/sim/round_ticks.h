// The values an axis labels: round ones, the multiples of one step of the 1-2-5 sequence (..., 0.1,
// 0.2, 0.5, 1, 2, 5, 10, ...) that fall within a range, the step the smallest that leaves no more
// labels than the axis has room for. Zero is a multiple of every step, so it is labelled whenever
// it is in the range.
#pragma once

#include <string>
#include <vector>

namespace tarvik::sim {

struct RoundTick {
  double value = 0;
  std::string label;  // as the CSV writes numbers (`0`, `0.5`, `200`)
};

// At most `most` ticks (at least 1) within [low, high]; none steps finer than `finest` (1 for an
// axis of step numbers; 0 for no bound). A range of one value gives that value alone, written as
// the driver writes numbers. Nothing for a range that is not finite.
std::vector<RoundTick> roundTicks(double low, double high, int most, double finest = 0);

}  // namespace tarvik::sim
