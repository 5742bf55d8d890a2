// The coverage report as JSON, for a program to read: per chart block, each state with its number
// of entries, each transition with the times it was taken, each guard with the times it was found
// true and false, and the totals of the text report.
//
//   {"charts": [{"model", "chart", "states": [{"path", "entries"}],
//                "transitions": [{"number", "from", "to", "label", "taken"}],
//                "guards": [{"transition", "label", "true", "false"}], "totals"}],
//    "totals": {"states", "transitions", "guard_outcomes": {"covered", "of"}}}
#pragma once

#include <ostream>
#include <vector>

#include "simulator/coverage_observer.h"

namespace tarvik::sim {

void writeCoverageJson(const std::vector<const ChartRecord*>& charts, std::ostream& out);

}  // namespace tarvik::sim
