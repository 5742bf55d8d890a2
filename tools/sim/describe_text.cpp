// The description as text for people: per chart, each list under its heading, names aligned.
#include <algorithm>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "describe.h"
#include "simulator/signal_types.h"

namespace tarvik::sim {

namespace {

// Returns the length of the longest name, or 0 for an empty list, so an empty list adds no padding
// to the column it aligns.
template <typename Item>
std::size_t widest(const std::vector<Item>& items) {
  std::size_t width = 0;
  for (const Item& item : items) width = std::max(width, item.name.size());
  return width;
}

// The range follows the type name only when signalRange gives one; for example, lowest 0 and
// highest 1 give "NAME (0 or 1)", while lowest 0 and highest 255 give "NAME (0 to 255)".
std::string typeText(chart::SignalType type) {
  const auto range = signalRange(type);
  if (!range) return std::string(signalTypeName(type));
  return fmt::format("{} ({} {} {})", signalTypeName(type), range->lowest,
                     range->highest - range->lowest == 1 ? "or" : "to", range->highest);
}

// Each port name is left-aligned and padded to `width`, then two spaces, then its type, so every
// type starts in the same column.
void writePorts(const char* heading, const std::vector<DescribedPort>& ports, std::size_t width, std::ostream& out) {
  fmt::print(out, "  {}\n", heading);
  for (const DescribedPort& port : ports) fmt::print(out, "    {:<{}}  {}\n", port.name, width, typeText(port.type));
}

void writeChart(const std::string& model, const DescribedChart& chart, std::ostream& out) {
  fmt::print(out, "{}, chart {}\n", model, chart.chart);
  // Inputs and outputs share one width, so the two lists line up with each other and not just
  // within each list.
  const std::size_t portWidth = std::max(widest(chart.inputs), widest(chart.outputs));
  writePorts("Inputs, the columns of --in:", chart.inputs, portWidth, out);
  writePorts("Outputs, the columns of the CSV (after step):", chart.outputs, portWidth, out);
  if (chart.parameters.empty()) {
    fmt::print(out, "  Parameters: none\n");
  } else {
    fmt::print(out, "  Parameters, in dialog order, each given with --param NAME=VALUE:\n");
    for (const DescribedParameter& parameter : chart.parameters)
      fmt::print(out, "    {}  {}\n", parameter.position, parameter.name);
  }
  fmt::print(out, "  States, the columns of --states:\n");
  const std::size_t width = widest(chart.states);
  for (const DescribedState& state : chart.states) {
    // A state that is not parallel still gets its padding and the two-space gap. The next line
    // cuts that trailing run of spaces, so no line ends in blanks.
    const std::string line = fmt::format("    {:<{}}  {}", state.name, width, state.parallel ? "parallel" : "");
    fmt::print(out, "{}\n", line.substr(0, line.find_last_not_of(' ') + 1));
  }
  fmt::print(out, "  Transitions, numbered as --coverage numbers them:\n");
  for (const DescribedTransition& transition : chart.transitions) {
    // The number is right-aligned in two characters. A label is added after two spaces only when
    // it is not empty.
    fmt::print(out, "    {:>2}  {}{}\n", transition.number, transition.name,
               transition.label.empty() ? "" : "  " + transition.label);
  }
  fmt::print(out, "  Saved state, the cells of --save:\n");
  const std::size_t cellWidth = widest(chart.savedState);
  // Cells are numbered from 1 by their position in the saved state.
  for (std::size_t i = 0; i < chart.savedState.size(); ++i) {
    const DescribedCell& cell = chart.savedState[i];
    fmt::print(out, "    {:>2}  {:<{}}  {}\n", i + 1, cell.name, cellWidth, cell.cellClass);
  }
}

}  // namespace

// The note on qualified names comes first. A blank line goes before every chart but the first, and
// also before the first one when the note was printed.
void writeDescriptionText(const LibraryDescription& description, std::ostream& out) {
  if (description.qualified) {
    fmt::print(out,
               "Names carry their chart (N.name), as a run of several charts writes them; a run of one chart\n"
               "(--chart N) writes them without it.\n");
  }
  for (std::size_t i = 0; i < description.charts.size(); ++i) {
    if (i > 0 || description.qualified) out << '\n';
    writeChart(description.model, description.charts[i], out);
  }
}

}  // namespace tarvik::sim
