// Drawing a run as SVG: the title, the strips one under another, and the x axis.
#include "svg_plot.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "round_ticks.h"
#include "svg_strips.h"

namespace tarvik::sim {

namespace {

constexpr double kTop = 30;
constexpr double kGap = 6;
constexpr double kAxisHeight = 30;
constexpr double kNameLeft = 10;
constexpr double kNameCharWidth = 6.6;  // of the 11-unit monospace font: 0.6 of its size
constexpr double kNameGap = 10;
// As many labels as the x axis holds for its longest ones.
constexpr int kMostAxisTicks = 10;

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

// Where the x axis's values come from: step numbers, or each step's time.
struct XAxis {
  const std::optional<StepTime>& time;

  double valueAt(double step) const { return time ? time->secondsAt(static_cast<std::int64_t>(step)) : step; }
  double stepAt(double value) const { return time ? value / time->seconds() + 1 : value; }
  const char* name() const { return time ? "time (s)" : "step"; }
};

// Round steps or times, from the first step's start to the last step's.
void drawAxis(const PlotFrame& frame, const XAxis& axis, bool noSteps, double y, std::ostream& out) {
  fmt::print(out, "<g class=\"axis\">\n  <line x1=\"{}\" y1=\"{}\" x2=\"{}\" y2=\"{}\" stroke=\"black\"/>\n",
             svgNumber(frame.plotLeft), svgNumber(y), svgNumber(frame.plotRight), svgNumber(y));
  if (noSteps) {
    fmt::print(out, "  <text x=\"{}\" y=\"{}\" text-anchor=\"middle\">no steps run</text>\n",
               svgNumber((frame.plotLeft + frame.plotRight) / 2), svgNumber(y + 14));
  } else {
    const auto ticks =
        roundTicks(axis.valueAt(frame.firstStep), axis.valueAt(frame.lastStep), kMostAxisTicks, axis.time ? 0.0 : 1.0);
    for (const RoundTick& tick : ticks) {
      const std::string x = svgNumber(frame.x(axis.stepAt(tick.value)));
      fmt::print(out, "  <line x1=\"{0}\" y1=\"{1}\" x2=\"{0}\" y2=\"{2}\" stroke=\"black\"/>\n", x, svgNumber(y),
                 svgNumber(y + 4));
      fmt::print(out, "  <text class=\"tick\" x=\"{}\" y=\"{}\" text-anchor=\"middle\">{}</text>\n", x,
                 svgNumber(y + 14), tick.label);
    }
  }
  fmt::print(out, "  <text x=\"{}\" y=\"{}\" text-anchor=\"end\">{}</text>\n</g>\n", svgNumber(frame.plotRight),
             svgNumber(y + 27), axis.name());
}

const char* classOf(ColumnKind kind) {
  switch (kind) {
    case ColumnKind::Input: return "input";
    case ColumnKind::State: return "state";
    case ColumnKind::Output: break;
  }
  return "output";
}

}  // namespace

void writeSvgPlot(const PlotSummary& run, const std::string& title, std::ostream& out,
                  const std::optional<StepTime>& stepTime) {
  // A run of no steps is drawn with its strips empty and the axis saying so.
  const bool noSteps = run.empty();
  const PlotWindow& window = run.window();
  PlotFrame frame = noSteps ? PlotFrame{0, 0, 0}
                            : PlotFrame{static_cast<double>(window.first.value_or(run.firstStep())),
                                        static_cast<double>(window.last.value_or(run.lastStep())),
                                        static_cast<double>(run.lastStep())};
  const auto& signals = run.signals();
  // Wide enough for the longest name, so that a strip is never named by half its path.
  for (const PlotSignal& signal : signals) {
    const double nameEnd = kNameLeft + kNameCharWidth * static_cast<double>(signal.name.size()) + kNameGap;
    frame.plotLeft = std::max(frame.plotLeft, std::ceil(nameEnd));
  }
  auto heightOf = [](const PlotSignal& signal) {
    return signal.kind == ColumnKind::State ? kStateStripHeight : kLineStripHeight;
  };

  double height = kTop;
  for (const auto& signal : signals) height += heightOf(signal) + kGap;
  const double axis = height;
  height += kAxisHeight;

  fmt::print(out,
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{1}\" viewBox=\"0 0 {0} {1}\" "
             "font-family=\"monospace\" font-size=\"11\">\n",
             svgNumber(kPlotWidth), svgNumber(height));
  fmt::print(out, "<title>{}</title>\n", escaped(title));
  fmt::print(out, "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n");
  fmt::print(out, "<text x=\"10\" y=\"18\" font-size=\"13\">{}</text>\n", escaped(title));
  double top = kTop;
  for (std::size_t s = 0; s < signals.size(); ++s) {
    const PlotSignal& signal = signals[s];
    // Named as the CSV's header names the column, so that what the picture shows is found there.
    fmt::print(out, "<g class=\"{}\" data-column=\"{}\">\n", classOf(signal.kind), escaped(signal.name));
    fmt::print(out, "  <text class=\"name\" x=\"{}\" y=\"{}\">{}</text>\n", svgNumber(kNameLeft),
               svgNumber(top + heightOf(signal) / 2 + 4), escaped(signal.name));
    switch (signal.kind) {
      case ColumnKind::State: drawStateStrip(run.strip(s), frame, top, out); break;
      case ColumnKind::Input: drawLineStrip(run.strip(s), frame, top, "#c2620a", out); break;
      case ColumnKind::Output: drawLineStrip(run.strip(s), frame, top, "#1f5fa8", out); break;
    }
    fmt::print(out, "</g>\n");
    top += heightOf(signal) + kGap;
  }
  drawAxis(frame, XAxis{stepTime}, noSteps, axis, out);
  fmt::print(out, "</svg>\n");
}

}  // namespace tarvik::sim
