// Writing the coverage report.
#include "coverage_report.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

namespace tarvik::sim {

namespace {

struct Totals {
  int states = 0, statesEntered = 0;
  int transitions = 0, transitionsTaken = 0;
  int outcomes = 0, outcomesSeen = 0;
};

std::string endpoint(const chart::ChartDescription& chart, const chart::TransitionDescription& t) {
  if (t.source >= 0) return chart.states[static_cast<std::size_t>(t.source)].path;
  return t.defaultOf < 0 ? std::string("(default)")
                         : fmt::format("(default of {})", chart.states[static_cast<std::size_t>(t.defaultOf)].path);
}

}  // namespace

void writeCoverageReport(const std::vector<const ChartRecord*>& charts, std::ostream& out) {
  Totals total;
  for (const ChartRecord* record : charts) {
    const auto& chart = record->description;
    fmt::print(out, "Coverage of {}, chart {}\n", chart.model, chart.chartNumber);
    int entered = 0;
    for (std::size_t i = 0; i < chart.states.size(); ++i) entered += record->entered[i] > 0;
    fmt::print(out, "  States entered: {} of {}\n", entered, chart.states.size());
    for (std::size_t i = 0; i < chart.states.size(); ++i) {
      fmt::print(out, "    {:<12} {}\n", record->entered[i] > 0 ? "entered" : "not entered", chart.states[i].path);
    }
    int taken = 0, outcomes = 0, seen = 0;
    for (std::size_t i = 0; i < chart.transitions.size(); ++i) taken += record->taken[i] > 0;
    fmt::print(out, "  Transitions taken: {} of {}\n", taken, chart.transitions.size());
    for (const auto& t : chart.transitions) {
      const auto n = static_cast<std::size_t>(t.number);
      fmt::print(out, "    {:<12} {:>2}  {} -> {}{}\n", record->taken[n] > 0 ? "taken" : "not taken", t.number,
                 endpoint(chart, t), chart.states[static_cast<std::size_t>(t.destination)].path,
                 t.label.empty() ? "" : "  " + t.label);
      if (!t.label.empty()) {
        outcomes += 2;
        seen += (record->guardTrue[n] > 0) + (record->guardFalse[n] > 0);
      }
    }
    fmt::print(out, "  Guard outcomes: {} of {}\n", seen, outcomes);
    for (const auto& t : chart.transitions) {
      if (t.label.empty()) continue;
      const auto n = static_cast<std::size_t>(t.number);
      fmt::print(out, "    {:>2}  true: {:<3}  false: {:<3}  {}\n", t.number, record->guardTrue[n] > 0 ? "yes" : "no",
                 record->guardFalse[n] > 0 ? "yes" : "no", t.label);
    }
    total.states += static_cast<int>(chart.states.size());
    total.statesEntered += entered;
    total.transitions += static_cast<int>(chart.transitions.size());
    total.transitionsTaken += taken;
    total.outcomes += outcomes;
    total.outcomesSeen += seen;
  }
  fmt::print(out, "Total: states {} of {}, transitions {} of {}, guard outcomes {} of {}\n", total.statesEntered,
             total.states, total.transitionsTaken, total.transitions, total.outcomesSeen, total.outcomes);
}

}  // namespace tarvik::sim
