// Drawing a plot's strips as SVG.
#include "svg_strips.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/ostream.h>

#include "round_ticks.h"

namespace tarvik::sim {

namespace {

// As many labels as a line strip holds without overlapping in the picture's 11-unit font.
constexpr int kMostStripTicks = 3;

// The round values on the strip's right, each with a light line across; zero's line is darker, so
// that a signal's sign reads at a glance. A label is centred on its line, but kept within the
// strip, clear of the next strip's labels.
template <typename ToY>
void drawStripTicks(const StripSummary& strip, const PlotFrame& frame, double top, ToY y, std::ostream& out) {
  if (!strip.anyFinite()) return;
  constexpr double kCapHeight = 8;
  for (const RoundTick& tick : roundTicks(strip.low(), strip.high(), kMostStripTicks)) {
    const std::string at = svgNumber(y(tick.value));
    fmt::print(out, "  <line class=\"grid\" x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" stroke=\"{}\"/>\n",
               svgNumber(frame.plotLeft), at, svgNumber(frame.plotRight), at, tick.value == 0 ? "#999999" : "#dddddd");
    const double baseline = std::clamp(y(tick.value) + kCapHeight / 2, top + kCapHeight, top + kLineStripHeight);
    fmt::print(out, "  <text class=\"tick\" x=\"{}\" y=\"{}\">{}</text>\n", svgNumber(frame.plotRight + 4),
               svgNumber(baseline), tick.label);
  }
}

void drawBackground(const PlotFrame& frame, double top, double height, std::ostream& out) {
  fmt::print(out, "  <rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"#f4f4f4\"/>\n",
             svgNumber(frame.plotLeft), svgNumber(top), svgNumber(frame.plotRight - frame.plotLeft), svgNumber(height));
}

}  // namespace

// Exact runs give a point where the value changes; a bin gives its first, lowest, highest and last
// values at its left edge and its last at its right, so that a bin's whole range is drawn however
// narrow the bin.
void drawLineStrip(const StripSummary& strip, const PlotFrame& frame, double top, std::string_view colour,
                   std::ostream& out) {
  const double low = strip.low(), high = strip.high();
  const double bottom = top + kLineStripHeight;
  auto y = [&](double value) {
    if (high == low) return top + kLineStripHeight / 2;
    return bottom - (value - low) / (high - low) * kLineStripHeight;
  };
  drawBackground(frame, top, kLineStripHeight, out);
  drawStripTicks(strip, frame, top, y, out);
  std::string points;
  auto point = [&](double step, double value) {
    points += fmt::format("{},{} ", svgNumber(frame.x(step)), svgNumber(y(value)));
  };
  auto flush = [&] {
    if (!points.empty() && points.back() == ' ') points.pop_back();
    if (!points.empty()) fmt::print(out, "  <polyline fill=\"none\" stroke=\"{}\" points=\"{}\"/>\n", colour, points);
    points.clear();
  };
  if (!strip.binned()) {
    for (const auto& run : strip.runs()) {
      if (!std::isfinite(run.value)) {
        flush();
        continue;
      }
      point(static_cast<double>(run.from), run.value);
      point(static_cast<double>(run.to + 1), run.value);
    }
  } else {
    const auto& bins = strip.bins();
    std::string lastPoint;
    auto breakLine = [&] {
      flush();
      lastPoint.clear();
    };
    for (std::size_t i = 0; i < bins.size(); ++i) {
      const auto& bin = bins[i];
      if (bin.notFinite) breakLine();
      if (!bin.finite) continue;
      const auto [from, to] = frame.binSteps(strip, i);
      // A point where the line already is adds nothing: the previous bin often ends where this
      // one starts.
      for (const auto& [step, value] :
           {std::pair{from, bin.first}, {from, bin.low}, {from, bin.high}, {from, bin.last}, {to, bin.last}}) {
        std::string here = fmt::format("{},{} ", svgNumber(frame.x(step)), svgNumber(y(value)));
        if (here != lastPoint) points += here;
        lastPoint = std::move(here);
      }
      if (bin.notFinite) breakLine();
    }
  }
  flush();
}

// Bars over each exact run of 1, or over consecutive bins where the state was active at some step.
void drawStateStrip(const StripSummary& strip, const PlotFrame& frame, double top, std::ostream& out) {
  drawBackground(frame, top, kStateStripHeight, out);
  // Where a step is narrower than a unit, a bar is drawn at least a unit wide, so that a state
  // active for a single step still shows.
  const double narrowest = frame.stepWidth() < 1.0 ? 1.0 : 0.0;
  auto bar = [&](double fromStep, double toStep) {
    const double from = frame.x(fromStep), to = frame.x(toStep);
    fmt::print(out, "  <rect class=\"active\" x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"#2e8b57\"/>\n",
               svgNumber(from), svgNumber(top + 2), svgNumber(std::max(to - from, narrowest)),
               svgNumber(kStateStripHeight - 4));
  };
  if (!strip.binned()) {
    for (const auto& run : strip.runs()) {
      if (run.value == 1.0) bar(static_cast<double>(run.from), static_cast<double>(run.to + 1));
    }
    return;
  }
  const auto& bins = strip.bins();
  for (std::size_t i = 0; i < bins.size();) {
    if (!(bins[i].finite && bins[i].high == 1.0)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end + 1 < bins.size() && bins[end + 1].finite && bins[end + 1].high == 1.0) ++end;
    bar(frame.binSteps(strip, i).first, frame.binSteps(strip, end).second);
    i = end + 1;
  }
}

}  // namespace tarvik::sim
