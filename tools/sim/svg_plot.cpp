// Drawing a run as SVG.
#include "svg_plot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "usage_error.h"

namespace tarvik::sim {

namespace {

constexpr double kWidth = 1000;
constexpr double kLabelWidth = 300;  // room for "Tarvik.detectionFuite.ModeDetection"
constexpr double kRight = 70;        // room for the range labels
constexpr double kTop = 30;
constexpr double kOutputHeight = 40;
constexpr double kStateHeight = 16;
constexpr double kGap = 6;
constexpr double kAxisHeight = 30;
constexpr int kTicks = 5;

bool isStateColumn(const std::string& name) { return name.find("Chart/") != std::string::npos; }

// "Chart/Tarvik.detectionDebit.DebitNul" is shown as "Tarvik.detectionDebit.DebitNul".
std::string shownName(const std::string& name) {
  const std::size_t at = name.find("Chart/");
  return at == std::string::npos ? name : name.substr(0, at) + name.substr(at + 6);
}

std::string escaped(const std::string& text) {
  std::string result;
  for (char c : text) {
    switch (c) {
      case '&': result += "&amp;"; break;
      case '<': result += "&lt;"; break;
      case '>': result += "&gt;"; break;
      case '"': result += "&quot;"; break;
      default: result += c;
    }
  }
  return result;
}

// Two decimals are enough for a picture and keep the text the same on every machine.
std::string at(double value) { return fmt::format("{:.2f}", value); }

struct Frame {
  double firstStep, lastStep;
  double plotLeft = kLabelWidth, plotRight = kWidth - kRight;

  // Each row covers one step's width, from its step to the next.
  double x(double step) const {
    const double span = lastStep - firstStep + 1;
    return plotLeft + (step - firstStep) / span * (plotRight - plotLeft);
  }

  // The steps a bin covers, from its first to the one after its last, within the run.
  std::pair<double, double> binSteps(const StripSummary& strip, std::size_t bin) const {
    const auto from = strip.origin() + static_cast<std::int64_t>(bin) * strip.width();
    const auto to = std::min(from + strip.width(), static_cast<std::int64_t>(lastStep) + 1);
    return {static_cast<double>(from), static_cast<double>(to)};
  }
};

// A step line, broken where the value is not a number. Exact runs give a point where the value
// changes; a bin gives its first, lowest, highest and last values at its left edge and its last
// at its right, so that a bin's whole range is drawn however narrow the bin.
void drawOutput(const StripSummary& strip, const Frame& frame, double top, std::ostream& out) {
  const double low = strip.low(), high = strip.high();
  const double bottom = top + kOutputHeight;
  auto y = [&](double value) {
    if (high == low) return top + kOutputHeight / 2;
    return bottom - (value - low) / (high - low) * kOutputHeight;
  };
  fmt::print(out, "  <rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"#f4f4f4\"/>\n", at(frame.plotLeft),
             at(top), at(frame.plotRight - frame.plotLeft), at(kOutputHeight));
  if (strip.anyFinite()) {
    fmt::print(out, "  <text class=\"high\" x=\"{}\" y=\"{}\">{}</text>\n", at(frame.plotRight + 4), at(top + 9),
               fmt::format("{}", high));
    fmt::print(out, "  <text class=\"low\" x=\"{}\" y=\"{}\">{}</text>\n", at(frame.plotRight + 4), at(bottom),
               fmt::format("{}", low));
  }
  std::string points;
  auto point = [&](double step, double value) { points += fmt::format("{},{} ", at(frame.x(step)), at(y(value))); };
  auto flush = [&] {
    if (!points.empty() && points.back() == ' ') points.pop_back();
    if (!points.empty()) fmt::print(out, "  <polyline fill=\"none\" stroke=\"#1f5fa8\" points=\"{}\"/>\n", points);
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
        std::string here = fmt::format("{},{} ", at(frame.x(step)), at(y(value)));
        if (here != lastPoint) points += here;
        lastPoint = std::move(here);
      }
      if (bin.notFinite) breakLine();
    }
  }
  flush();
}

// Bars where the state is active: over each exact run of 1, or over consecutive bins where it was
// active at some step.
void drawState(const StripSummary& strip, const Frame& frame, double top, std::ostream& out) {
  fmt::print(out, "  <rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"#f4f4f4\"/>\n", at(frame.plotLeft),
             at(top), at(frame.plotRight - frame.plotLeft), at(kStateHeight));
  // In a run longer than a strip keeps exactly, a step is far narrower than a unit: a bar is drawn
  // at least a unit wide, so that a state active for a single step still shows.
  const double narrowest = frame.lastStep - frame.firstStep + 1 > PlotSummary::kExactSteps ? 1.0 : 0.0;
  auto bar = [&](double fromStep, double toStep) {
    const double from = frame.x(fromStep), to = frame.x(toStep);
    fmt::print(out, "  <rect class=\"active\" x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"#2e8b57\"/>\n",
               at(from), at(top + 2), at(std::max(to - from, narrowest)), at(kStateHeight - 4));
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

}  // namespace

void writeSvgPlot(const PlotSummary& run, const std::string& title, std::ostream& out) {
  // A run of no steps is drawn with its strips empty and the axis saying so.
  const bool noSteps = run.empty();
  const Frame frame =
      noSteps ? Frame{0, 0} : Frame{static_cast<double>(run.firstStep()), static_cast<double>(run.lastStep())};
  const auto& columns = run.columns();

  double height = kTop;
  for (const auto& column : columns) height += (isStateColumn(column) ? kStateHeight : kOutputHeight) + kGap;
  const double axis = height;
  height += kAxisHeight;

  fmt::print(out,
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{1}\" viewBox=\"0 0 {0} {1}\" "
             "font-family=\"monospace\" font-size=\"11\">\n",
             at(kWidth), at(height));
  fmt::print(out, "<title>{}</title>\n", escaped(title));
  fmt::print(out, "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n");
  fmt::print(out, "<text x=\"10\" y=\"18\" font-size=\"13\">{}</text>\n", escaped(title));
  double top = kTop;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const bool state = isStateColumn(columns[c]);
    const double stripHeight = state ? kStateHeight : kOutputHeight;
    fmt::print(out, "<g class=\"{}\" data-column=\"{}\">\n", state ? "state" : "output", escaped(columns[c]));
    fmt::print(out, "  <text x=\"10\" y=\"{}\">{}</text>\n", at(top + stripHeight / 2 + 4),
               escaped(shownName(columns[c])));
    if (state) drawState(run.strip(c), frame, top, out);
    else drawOutput(run.strip(c), frame, top, out);
    fmt::print(out, "</g>\n");
    top += stripHeight + kGap;
  }
  // The step axis: the first and last steps and evenly spaced whole steps between.
  fmt::print(out, "<g class=\"axis\">\n  <line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" stroke=\"black\"/>\n",
             at(frame.plotLeft), at(axis), at(frame.plotRight), at(axis));
  if (noSteps) {
    fmt::print(out, "  <text x=\"{}\" y=\"{}\" text-anchor=\"middle\">no steps run</text>\n",
               at((frame.plotLeft + frame.plotRight) / 2), at(axis + 14));
  }
  std::vector<double> ticks;
  for (int t = 0; t <= kTicks && !noSteps; ++t) {
    const double step = std::round(frame.firstStep + (frame.lastStep - frame.firstStep) * t / kTicks);
    if (ticks.empty() || ticks.back() != step) ticks.push_back(step);
  }
  for (double step : ticks) {
    fmt::print(out, "  <text x=\"{}\" y=\"{}\" text-anchor=\"middle\">{}</text>\n", at(frame.x(step)), at(axis + 14),
               fmt::format("{}", step));
  }
  fmt::print(out, "  <text x=\"{}\" y=\"{}\" text-anchor=\"end\">step</text>\n</g>\n</svg>\n", at(frame.plotRight),
             at(axis + 27));
}

}  // namespace tarvik::sim
