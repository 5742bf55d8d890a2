// Writing the coverage report as JSON.
#include "coverage_json.h"

#include <nlohmann/json.hpp>

#include "coverage_report.h"

namespace tarvik::sim {

namespace {

using Json = nlohmann::ordered_json;

Json countJson(CoverageCount count) { return {{"covered", count.covered}, {"of", count.of}}; }

Json totalsJson(const CoverageTotals& totals) {
  return {{"states", countJson(totals.states)},
          {"transitions", countJson(totals.transitions)},
          {"guard_outcomes", countJson(totals.guardOutcomes)}};
}

Json chartJson(const ChartRecord& record) {
  const auto& chart = record.description;
  Json states = Json::array();
  for (std::size_t i = 0; i < chart.states.size(); ++i) {
    states.push_back({{"path", chart.states[i].path}, {"entries", record.entered[i]}});
  }
  Json transitions = Json::array();
  Json guards = Json::array();
  for (const auto& t : chart.transitions) {
    const auto n = static_cast<std::size_t>(t.number);
    transitions.push_back({{"number", t.number},
                           {"from", transitionSource(chart, t)},
                           {"to", chart.states[static_cast<std::size_t>(t.destination)].path},
                           {"label", t.label},
                           {"taken", record.taken[n]}});
    if (t.label.empty()) continue;
    guards.push_back(
        {{"transition", t.number}, {"label", t.label}, {"true", record.guardTrue[n]}, {"false", record.guardFalse[n]}});
  }
  return {{"model", chart.model},        {"chart", chart.chartNumber},
          {"states", std::move(states)}, {"transitions", std::move(transitions)},
          {"guards", std::move(guards)}, {"totals", totalsJson(coverageTotals(record))}};
}

}  // namespace

void writeCoverageJson(const std::vector<const ChartRecord*>& charts, std::ostream& out) {
  Json report = {{"charts", Json::array()}, {"totals", totalsJson(coverageTotals(charts))}};
  for (const ChartRecord* record : charts) report["charts"].push_back(chartJson(*record));
  out << report.dump(2) << '\n';
}

}  // namespace tarvik::sim
