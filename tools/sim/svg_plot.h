// A run drawn as an SVG picture: one strip per output and per state column of the driver's CSV,
// steps along the x axis. Outputs are drawn as step lines scaled to their own range, states as
// bars where they are active. The same table always gives the same bytes.
#pragma once

#include <ostream>
#include <string>

#include "csv_input.h"

namespace tarvik::sim {

// `table` is the driver's output: a "step" column first, then outputs, then (with --states)
// state columns named "Chart/..." (or "N.Chart/..."). A table of no rows (a run of no steps) gives
// the strips empty and an axis that says so. Throws UsageError when it has no "step" column first.
void writeSvgPlot(const InputTable& table, const std::string& title, std::ostream& out);

}  // namespace tarvik::sim
