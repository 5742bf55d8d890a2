// Which of a run's columns the plot draws, each in a strip of its own: every input, output and
// state column in the CSV's order, or those --plot-signals names, in the order it names them.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "run_recorder.h"

namespace tarvik::sim {

struct PlotSignal {
  std::string name;  // as the CSV's header names the column
  ColumnKind kind = ColumnKind::Output;
  std::size_t value = 0;  // the column's place among a row's values (after "step")
};

// `columns` and `kinds` describe the run's columns after "step". Refuses (UsageError naming
// --plot-signals) an empty name, a name given twice and a name that no column has, listing the
// names there are. Spaces around a name are not part of it.
std::vector<PlotSignal> plotSignals(std::span<const std::string> columns, std::span<const ColumnKind> kinds,
                                    std::span<const std::string> chosen);

}  // namespace tarvik::sim
