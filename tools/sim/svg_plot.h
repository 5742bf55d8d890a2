// A run drawn as an SVG picture: one strip per signal the summary keeps (inputs, outputs and state
// columns of the driver's CSV, named as its header names them), over the steps of its window, or
// their times given a step time. Inputs and outputs are drawn as step lines scaled to their own
// range, with round values labelled on their y axis; states as bars where they are active. The
// same run always gives the same bytes; a long run is drawn from its bounded summary, in a picture
// no larger than a short one's.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "plot_summary.h"
#include "step_time.h"

namespace tarvik::sim {

// The x axis spans the summary's window, its ends left out taken from the steps summarised. With
// `stepTime` the axis is in seconds, each step at its time. A run of no steps gives the strips
// empty and an axis that says so.
void writeSvgPlot(const PlotSummary& run, const std::string& title, std::ostream& out,
                  const std::optional<StepTime>& stepTime = std::nullopt);

}  // namespace tarvik::sim
