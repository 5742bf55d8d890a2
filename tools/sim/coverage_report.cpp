// Writing the coverage report.
#include "coverage_report.h"

#include <fstream>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "coverage_json.h"
#include "usage_error.h"

namespace tarvik::sim {

namespace {

void add(CoverageCount& total, CoverageCount count) {
  total.covered += count.covered;
  total.of += count.of;
}

bool namesJson(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  for (char& c : extension) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return extension == ".json";
}

}  // namespace

CoverageTotals coverageTotals(const ChartRecord& record) {
  const auto& chart = record.description;
  CoverageTotals totals;
  for (std::size_t i = 0; i < chart.states.size(); ++i) totals.states.covered += record.entered[i] > 0;
  totals.states.of = static_cast<int>(chart.states.size());
  for (const auto& t : chart.transitions) {
    const auto n = static_cast<std::size_t>(t.number);
    totals.transitions.covered += record.taken[n] > 0;
    if (t.label.empty()) continue;
    totals.guardOutcomes.of += 2;
    totals.guardOutcomes.covered += (record.guardTrue[n] > 0) + (record.guardFalse[n] > 0);
  }
  totals.transitions.of = static_cast<int>(chart.transitions.size());
  return totals;
}

CoverageTotals coverageTotals(const std::vector<const ChartRecord*>& charts) {
  CoverageTotals total;
  for (const ChartRecord* record : charts) {
    const CoverageTotals totals = coverageTotals(*record);
    add(total.states, totals.states);
    add(total.transitions, totals.transitions);
    add(total.guardOutcomes, totals.guardOutcomes);
  }
  return total;
}

std::string transitionSource(const chart::ChartDescription& chart, const chart::TransitionDescription& t) {
  if (t.source >= 0) return chart.states[static_cast<std::size_t>(t.source)].path;
  return t.defaultOf < 0 ? std::string("(default)")
                         : fmt::format("(default of {})", chart.states[static_cast<std::size_t>(t.defaultOf)].path);
}

void writeCoverageReport(const std::vector<const ChartRecord*>& charts, std::ostream& out) {
  for (const ChartRecord* record : charts) {
    const auto& chart = record->description;
    const CoverageTotals totals = coverageTotals(*record);
    fmt::print(out, "Coverage of {}, chart {}\n", chart.model, chart.chartNumber);
    fmt::print(out, "  States entered: {} of {}\n", totals.states.covered, totals.states.of);
    for (std::size_t i = 0; i < chart.states.size(); ++i) {
      fmt::print(out, "    {:<12} {}\n", record->entered[i] > 0 ? "entered" : "not entered", chart.states[i].path);
    }
    fmt::print(out, "  Transitions taken: {} of {}\n", totals.transitions.covered, totals.transitions.of);
    for (const auto& t : chart.transitions) {
      const auto n = static_cast<std::size_t>(t.number);
      fmt::print(out, "    {:<12} {:>2}  {} -> {}{}\n", record->taken[n] > 0 ? "taken" : "not taken", t.number,
                 transitionSource(chart, t), chart.states[static_cast<std::size_t>(t.destination)].path,
                 t.label.empty() ? "" : "  " + t.label);
    }
    fmt::print(out, "  Guard outcomes: {} of {}\n", totals.guardOutcomes.covered, totals.guardOutcomes.of);
    for (const auto& t : chart.transitions) {
      if (t.label.empty()) continue;
      const auto n = static_cast<std::size_t>(t.number);
      fmt::print(out, "    {:>2}  true: {:<3}  false: {:<3}  {}\n", t.number, record->guardTrue[n] > 0 ? "yes" : "no",
                 record->guardFalse[n] > 0 ? "yes" : "no", t.label);
    }
  }
  const CoverageTotals total = coverageTotals(charts);
  fmt::print(out, "Total: states {} of {}, transitions {} of {}, guard outcomes {} of {}\n", total.states.covered,
             total.states.of, total.transitions.covered, total.transitions.of, total.guardOutcomes.covered,
             total.guardOutcomes.of);
}

void writeCoverage(const std::vector<const ChartRecord*>& charts, const std::optional<std::filesystem::path>& file,
                   std::ostream& standardOutput) {
  if (!file) {
    writeCoverageReport(charts, standardOutput);
    return;
  }
  std::ofstream out(*file);
  if (namesJson(*file)) writeCoverageJson(charts, out);
  else writeCoverageReport(charts, out);
  out.close();
  if (!out) throw UsageError(fmt::format("--coverage {}: the report could not be written", file->string()));
}

}  // namespace tarvik::sim
