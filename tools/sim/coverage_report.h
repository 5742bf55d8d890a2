// The coverage report: each state entered or not, each transition taken or not and each guard's
// true and false outcomes, per chart block, then the totals; as text for a reader, or as JSON,
// with the counts behind each yes and no, for a program.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "simulator/coverage_observer.h"

namespace tarvik::sim {

struct CoverageCount {
  int covered = 0;
  int of = 0;
};

struct CoverageTotals {
  CoverageCount states;         // entered
  CoverageCount transitions;    // taken
  CoverageCount guardOutcomes;  // true and false, two per guard
};

CoverageTotals coverageTotals(const ChartRecord& record);
CoverageTotals coverageTotals(const std::vector<const ChartRecord*>& charts);

// Where a transition comes from, as the report names it: a state's path, "(default)" or
// "(default of STATE)".
std::string transitionSource(const chart::ChartDescription& chart, const chart::TransitionDescription& transition);

void writeCoverageReport(const std::vector<const ChartRecord*>& charts, std::ostream& out);

// The report to `file`, as JSON when its name ends in .json; without a file, as text to
// `standardOutput`. Throws UsageError naming --coverage when the file cannot be written.
void writeCoverage(const std::vector<const ChartRecord*>& charts, const std::optional<std::filesystem::path>& file,
                   std::ostream& standardOutput);

}  // namespace tarvik::sim
