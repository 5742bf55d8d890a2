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
constexpr double kLabelWidth = 300;     // room for "Tarvik.detectionFuite.ModeDetection"
constexpr double kRight = 70;           // room for the range labels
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
};

void drawOutput(const InputTable& table, std::size_t column, const Frame& frame, double top, std::ostream& out) {
  double low = INFINITY, high = -INFINITY;
  for (const auto& row : table.rows) {
    if (std::isfinite(row[column])) {
      low = std::min(low, row[column]);
      high = std::max(high, row[column]);
    }
  }
  const bool anyFinite = low <= high;
  const double bottom = top + kOutputHeight;
  auto y = [&](double value) {
    if (high == low) return top + kOutputHeight / 2;
    return bottom - (value - low) / (high - low) * kOutputHeight;
  };
  fmt::print(out, "  <rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"#f4f4f4\"/>\n", at(frame.plotLeft),
             at(top), at(frame.plotRight - frame.plotLeft), at(kOutputHeight));
  if (anyFinite) {
    fmt::print(out, "  <text class=\"high\" x=\"{}\" y=\"{}\">{}</text>\n", at(frame.plotRight + 4), at(top + 9),
               fmt::format("{}", high));
    fmt::print(out, "  <text class=\"low\" x=\"{}\" y=\"{}\">{}</text>\n", at(frame.plotRight + 4), at(bottom),
               fmt::format("{}", low));
  }
  // A step line, broken where the value is not a number; a point only where the value changes.
  std::string points;
  auto flush = [&] {
    if (!points.empty() && points.back() == ' ') points.pop_back();
    if (!points.empty()) fmt::print(out, "  <polyline fill=\"none\" stroke=\"#1f5fa8\" points=\"{}\"/>\n", points);
    points.clear();
  };
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    const double value = table.rows[i][column];
    if (!std::isfinite(value)) {
      flush();
      continue;
    }
    const double step = table.rows[i][0];
    const bool changed = points.empty() || table.rows[i - 1][column] != value;
    const double nextStep = i + 1 < table.rows.size() ? table.rows[i + 1][0] : step + 1;
    if (changed) points += fmt::format("{},{} ", at(frame.x(step)), at(y(value)));
    const bool lastOfRun = i + 1 == table.rows.size() || table.rows[i + 1][column] != value;
    if (lastOfRun) points += fmt::format("{},{} ", at(frame.x(nextStep)), at(y(value)));
  }
  flush();
}

void drawState(const InputTable& table, std::size_t column, const Frame& frame, double top, std::ostream& out) {
  fmt::print(out, "  <rect x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"#f4f4f4\"/>\n", at(frame.plotLeft),
             at(top), at(frame.plotRight - frame.plotLeft), at(kStateHeight));
  for (std::size_t i = 0; i < table.rows.size();) {
    if (table.rows[i][column] != 1.0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end + 1 < table.rows.size() && table.rows[end + 1][column] == 1.0) ++end;
    const double from = frame.x(table.rows[i][0]);
    const double to = end + 1 < table.rows.size() ? frame.x(table.rows[end + 1][0]) : frame.x(table.rows[end][0] + 1);
    fmt::print(out, "  <rect class=\"active\" x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"#2e8b57\"/>\n", at(from),
               at(top + 2), at(to - from), at(kStateHeight - 4));
    i = end + 1;
  }
}

}  // namespace

void writeSvgPlot(const InputTable& table, const std::string& title, std::ostream& out) {
  if (table.columns.empty() || table.columns[0] != "step") {
    throw UsageError(fmt::format("{}: a run to plot starts with a 'step' column", table.source));
  }
  // A run of no steps is drawn with its strips empty and the axis saying so.
  const bool noSteps = table.rows.empty();
  const Frame frame = noSteps ? Frame{0, 0} : Frame{table.rows.front()[0], table.rows.back()[0]};

  double height = kTop;
  for (std::size_t c = 1; c < table.columns.size(); ++c) {
    height += (isStateColumn(table.columns[c]) ? kStateHeight : kOutputHeight) + kGap;
  }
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
  for (std::size_t c = 1; c < table.columns.size(); ++c) {
    const bool state = isStateColumn(table.columns[c]);
    const double stripHeight = state ? kStateHeight : kOutputHeight;
    fmt::print(out, "<g class=\"{}\" data-column=\"{}\">\n", state ? "state" : "output", escaped(table.columns[c]));
    fmt::print(out, "  <text x=\"10\" y=\"{}\">{}</text>\n", at(top + stripHeight / 2 + 4),
               escaped(shownName(table.columns[c])));
    if (state) drawState(table, c, frame, top, out);
    else drawOutput(table, c, frame, top, out);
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
