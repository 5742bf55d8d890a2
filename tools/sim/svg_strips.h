// One strip of a run's SVG plot: an input or an output as a step line with its y axis, a state as
// bars where it is active. Each is drawn from the strip's summary, exact or binned.
#pragma once

#include <ostream>
#include <string_view>

#include "plot_frame.h"
#include "plot_summary.h"

namespace tarvik::sim {

// A step line scaled to the strip's range, broken where the value is not a number, with round
// values of that range labelled on the right (zero among them when in range).
void drawLineStrip(const StripSummary& strip, const PlotFrame& frame, double top, std::string_view colour,
                   std::ostream& out);

// Bars where the state is active.
void drawStateStrip(const StripSummary& strip, const PlotFrame& frame, double top, std::ostream& out);

}  // namespace tarvik::sim
