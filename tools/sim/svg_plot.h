// A run drawn as an SVG picture: one strip per output and per state column of the driver's CSV,
// steps along the x axis. Outputs are drawn as step lines scaled to their own range, states as
// bars where they are active. The same run always gives the same bytes; a long run is drawn from
// its bounded summary, in a picture no larger than a short one's.
#pragma once

#include <ostream>
#include <string>

#include "plot_summary.h"

namespace tarvik::sim {

// `run` has the driver's columns: outputs, then (with --states) state columns named "Chart/..."
// (or "N.Chart/..."). A run of no steps gives the strips empty and an axis that says so.
void writeSvgPlot(const PlotSummary& run, const std::string& title, std::ostream& out);

}  // namespace tarvik::sim
