// Gathering a diagram's description from its library.
#include "describe.h"

#include <algorithm>

#include "diagram_state.h"

namespace tarvik::sim {

using chart::DataScope;

namespace {

// One port per name the diagram lists for the block in that scope, numbered from 1 in that order.
// The shown name comes from `diagram.name`, as the columns name it.
std::vector<DescribedPort> portsOf(const Diagram& diagram, std::size_t b, DataScope scope) {
  const SimBlock& block = diagram.block(b);
  const auto names = diagram.names(b, scope);
  std::vector<DescribedPort> ports;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Output port 0 is the host's own: the chart's outputs start at 1, its inputs at 0.
    const auto type = scope == DataScope::Input ? block.inputType(i) : block.outputType(i + 1);
    ports.push_back({diagram.name(b, names[i]), i + 1, type});
  }
  return ports;
}

DescribedChart describeBlock(Diagram& diagram, std::size_t b) {
  const chart::ChartDescription& chart = diagram.record(b).description;
  DescribedChart described{.chart = diagram.block(b).chart(),
                           .inputs = portsOf(diagram, b, DataScope::Input),
                           .outputs = portsOf(diagram, b, DataScope::Output),
                           .parameters = {},
                           .states = {},
                           .transitions = {},
                           .savedState = {}};
  // The diagram keeps the parameters of all its blocks in one list. Only this block's are kept,
  // then sorted by dialog position so the list reads in dialog order.
  for (const ParameterSlot& slot : diagram.parameters()) {
    if (slot.block == b) described.parameters.push_back({slot.name, slot.dialogIndex + 1});
  }
  std::sort(described.parameters.begin(), described.parameters.end(),
            [](const DescribedParameter& x, const DescribedParameter& y) { return x.position < y.position; });

  // A state's column is its path under "Chart/", named through the diagram as the --states columns
  // are. `at` throws `std::out_of_range` for a state number outside `chart.states`.
  const auto column = [&](int state) {
    return diagram.name(b, "Chart/" + chart.states.at(static_cast<std::size_t>(state)).path);
  };
  const auto path = [&](int state) { return chart.states.at(static_cast<std::size_t>(state)).path; };
  for (const auto& state : chart.states) {
    described.states.push_back(
        {column(state.number), state.parent < 0 ? std::nullopt : std::optional(column(state.parent)), state.parallel});
  }
  for (const auto& transition : chart.transitions) {
    // A transition with no source state is named by `defaultOf` when that is set. Example: source
    // -1 and `defaultOf` 3 give "(default of <path of state 3>) -> <destination path>"; with
    // neither set it is "(default) -> ...".
    std::string from = transition.source >= 0      ? path(transition.source)
                       : transition.defaultOf >= 0 ? "(default of " + path(transition.defaultOf) + ")"
                                                   : std::string("(default)");
    described.transitions.push_back({transition.number, from + " -> " + path(transition.destination),
                                     transition.source < 0 ? std::nullopt : std::optional(column(transition.source)),
                                     column(transition.destination), transition.label});
  }
  for (const SavedCell& cell : savedCellsOf(diagram, b)) {
    // The class is recorded as the text of the value's array class, as the saved-state file writes
    // it.
    described.savedState.push_back({cell.name, std::string(chart::className(cell.value->arrayClass()))});
  }
  return described;
}

}  // namespace

LibraryDescription describeDiagram(Diagram& diagram) {
  // Names are qualified whenever the diagram has more than one block. Charts are described in
  // block order.
  LibraryDescription description{.model = diagram.model(), .qualified = diagram.blockCount() > 1, .charts = {}};
  for (std::size_t b = 0; b < diagram.blockCount(); ++b) description.charts.push_back(describeBlock(diagram, b));
  return description;
}

}  // namespace tarvik::sim
