// Choosing the plot's strips.
#include "plot_signals.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "usage_error.h"

namespace tarvik::sim {

std::vector<PlotSignal> plotSignals(std::span<const std::string> columns, std::span<const ColumnKind> kinds,
                                    std::span<const std::string> chosen) {
  std::vector<PlotSignal> signals;
  // With no names chosen, every column becomes a strip in the CSV's order, its value index being
  // its own place.
  if (chosen.empty()) {
    for (std::size_t i = 0; i < columns.size(); ++i) signals.push_back({columns[i], kinds[i], i});
    return signals;
  }
  for (const std::string& given : chosen) {
    // Spaces after the commas are the user's layout: no column's name has any.
    const std::size_t start = given.find_first_not_of(' ');
    // Only spaces are trimmed, from both ends: "  a b " gives "a b", and a name of spaces alone
    // becomes empty.
    const std::string name =
        start == std::string::npos ? "" : given.substr(start, given.find_last_not_of(' ') + 1 - start);
    if (name.empty()) throw UsageError("--plot-signals: a name is empty (a comma at either end, or two in a row)");
    // The duplicate check compares trimmed names, so "x" and " x" count as the same name.
    if (std::any_of(signals.begin(), signals.end(), [&](const PlotSignal& s) { return s.name == name; })) {
      throw UsageError(fmt::format("--plot-signals: '{}' is named twice", name));
    }
    const auto found = std::find(columns.begin(), columns.end(), name);
    if (found == columns.end()) {
      // The hint about --states is added only when the run has no state column at all.
      const bool anyState = std::find(kinds.begin(), kinds.end(), ColumnKind::State) != kinds.end();
      throw UsageError(fmt::format("--plot-signals: '{}' is not a column of this run; its columns are {}{}", name,
                                   fmt::join(columns, ", "),
                                   anyState ? "" : " (state columns, Chart/..., need --states)"));
    }
    // The name's place in `columns` indexes `kinds` and the row's values, so both spans must be in
    // the same order.
    const auto index = static_cast<std::size_t>(found - columns.begin());
    signals.push_back({name, kinds[index], index});
  }
  return signals;
}

}  // namespace tarvik::sim
