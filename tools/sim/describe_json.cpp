// The description as JSON for programs.
#include <nlohmann/json.hpp>

#include "describe.h"
#include "simulator/signal_types.h"

namespace tarvik::sim {

using ordered = nlohmann::ordered_json;

namespace {

// Keys stay in insertion order (ordered_json): name, direction, port, type, then min and max only
// for types that `signalRange` gives a range. The cast writes those bounds as integers, such as 0
// and 65535, rather than as floating-point numbers.
ordered portJson(const DescribedPort& port, const char* direction) {
  ordered json = {{"name", port.name},
                  {"direction", direction},
                  {"port", port.port},
                  {"type", std::string(signalTypeName(port.type))}};
  if (const auto range = signalRange(port.type)) {
    json["min"] = static_cast<std::int64_t>(range->lowest);
    json["max"] = static_cast<std::int64_t>(range->highest);
  }
  return json;
}

// JSON null when absent, as for a top-level state's parent or a default transition's source.
ordered optionalText(const std::optional<std::string>& text) { return text ? ordered(*text) : ordered(nullptr); }

// Inputs come first, then outputs. Each side is numbered from 1 on its own, so "port" identifies a
// port only together with "direction". Saved-state entries are numbered from 1 in the block's
// order.
ordered chartJson(const DescribedChart& chart) {
  ordered ports = ordered::array();
  for (const auto& port : chart.inputs) ports.push_back(portJson(port, "input"));
  for (const auto& port : chart.outputs) ports.push_back(portJson(port, "output"));
  ordered parameters = ordered::array();
  for (const auto& parameter : chart.parameters)
    parameters.push_back({{"name", parameter.name}, {"position", parameter.position}});
  ordered states = ordered::array();
  for (const auto& state : chart.states) {
    states.push_back({{"name", state.name}, {"parent", optionalText(state.parent)}, {"parallel", state.parallel}});
  }
  ordered transitions = ordered::array();
  for (const auto& transition : chart.transitions) {
    transitions.push_back({{"number", transition.number},
                           {"name", transition.name},
                           {"source", optionalText(transition.source)},
                           {"destination", transition.destination},
                           {"label", transition.label}});
  }
  ordered cells = ordered::array();
  for (std::size_t i = 0; i < chart.savedState.size(); ++i) {
    cells.push_back({{"entry", i + 1}, {"name", chart.savedState[i].name}, {"class", chart.savedState[i].cellClass}});
  }
  return {{"chart", chart.chart},       {"ports", ports},     {"parameters", parameters}, {"states", states},
          {"transitions", transitions}, {"savedState", cells}};
}

}  // namespace

// The `qualified` flag is not written: the names themselves already carry their chart. `dump(2)`
// indents by two spaces, and the newline ends the document's last line.
void writeDescriptionJson(const LibraryDescription& description, std::ostream& out) {
  ordered charts = ordered::array();
  for (const auto& chart : description.charts) charts.push_back(chartJson(chart));
  const ordered document = {{"library", description.model}, {"charts", charts}};
  out << document.dump(2) << '\n';
}

}  // namespace tarvik::sim
