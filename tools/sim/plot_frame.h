// Where a plot's strips lie on the picture, and how steps map onto its x axis: shared by the
// picture's layout and the drawing of each strip.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "plot_summary.h"

namespace tarvik::sim {

inline constexpr double kPlotWidth = 1000;
inline constexpr double kPlotLabelWidth = 300;  // the least room for the strips' names
inline constexpr double kPlotRight = 70;        // room for the strips' y axis labels
inline constexpr double kLineStripHeight = 40;  // an input or an output
inline constexpr double kStateStripHeight = 16;

// Two decimals are enough for a picture and keep the text the same on every machine.
inline std::string svgNumber(double value) { return fmt::format("{:.2f}", value); }

struct PlotFrame {
  double firstStep, lastStep;  // the axis, from the start of the first to the end of the last
  double lastSummarised;       // no bin reaches past this step's end
  double plotLeft = kPlotLabelWidth, plotRight = kPlotWidth - kPlotRight;

  // Each row covers one step's width, from its step to the next.
  double x(double step) const {
    const double span = lastStep - firstStep + 1;
    return plotLeft + (step - firstStep) / span * (plotRight - plotLeft);
  }
  double stepWidth() const { return (plotRight - plotLeft) / (lastStep - firstStep + 1); }

  // The steps a bin covers, from its first to the one after its last, within the steps summarised.
  std::pair<double, double> binSteps(const StripSummary& strip, std::size_t bin) const {
    const auto from = strip.origin() + static_cast<std::int64_t>(bin) * strip.width();
    const auto to = std::min(from + strip.width(), static_cast<std::int64_t>(lastSummarised) + 1);
    return {static_cast<double>(from), static_cast<double>(to)};
  }
};

}  // namespace tarvik::sim
