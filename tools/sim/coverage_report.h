// The coverage report: each state entered or not, each transition taken or not and each guard's
// true and false outcomes, per chart block, then the totals.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "simulator/coverage_observer.h"

namespace tarvik::sim {

void writeCoverageReport(const std::vector<const ChartRecord*>& charts, std::ostream& out);

}  // namespace tarvik::sim
