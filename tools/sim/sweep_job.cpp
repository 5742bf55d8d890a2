// A sweep's run in this process, watched through its CSV rows and its state entries.
#include "sweep_job.h"

#include <functional>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <utility>

#include <fmt/format.h>

#include "usage_error.h"

namespace tarvik::sim {

namespace {

// Takes the run's CSV as it is written, keeping its header and last row only, so that a long run
// needs no more memory than a short one; each row marks the end of a step.
class RowWatcher final : public std::streambuf {
public:
  explicit RowWatcher(std::function<void()> onRow) : onRow_(std::move(onRow)) {}

  const std::string& header() const { return header_; }
  const std::string& lastRow() const { return lastRow_; }
  std::int64_t rows() const { return rows_; }

protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) put(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    for (std::streamsize i = 0; i < count; ++i) put(text[i]);
    return count;
  }

private:
  void put(char c) {
    if (c != '\n') {
      line_ += c;
      return;
    }
    if (!headerSeen_) {
      header_.swap(line_);
      headerSeen_ = true;
    } else {
      lastRow_.swap(line_);
      ++rows_;
      onRow_();
    }
    line_.clear();
  }

  std::function<void()> onRow_;
  std::string line_;
  std::string header_;
  std::string lastRow_;
  bool headerSeen_ = false;
  std::int64_t rows_ = 0;
};

std::vector<std::string> cellsOf(const std::string& line) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(',', start);
    cells.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return cells;
    start = comma + 1;
  }
}

// A run's observers, attached to the library's host for as long as they live.
class ObservedRun {
public:
  explicit ObservedRun(LoadedLibrary& library) : library_(library) { library_.host().attachObserver(&entries); }
  ~ObservedRun() { library_.host().attachObserver(nullptr); }
  ObservedRun(const ObservedRun&) = delete;
  ObservedRun& operator=(const ObservedRun&) = delete;

  CoverageObserver coverage;
  StateEntryObserver entries{coverage};

private:
  LoadedLibrary& library_;
};

// How the driver names a parameter: qualified by its chart when the run has several.
std::vector<std::string> parameterNames(const std::vector<chart::ChartDescription>& charts) {
  std::vector<std::string> names;
  for (const auto& chart : charts) {
    for (const auto& datum : chart.data) {
      if (datum.scope != chart::DataScope::Parameter) continue;
      names.push_back(charts.size() > 1 ? fmt::format("{}.{}", chart.chartNumber, datum.name) : datum.name);
    }
  }
  return names;
}

}  // namespace

RunColumns runColumns(LoadedLibrary& library, RunOptions options) {
  options.input.reset();
  options.parameters.clear();
  options.steps = 0;
  options.states = true;
  options.coverage = false;
  ObservedRun observed(library);
  RowWatcher rows([] {});
  std::ostream csv(&rows);
  std::ostringstream report;
  Simulation simulation(library, observed.coverage, options);
  simulation.run(csv, report);

  RunColumns columns;
  columns.header = rows.header();
  const auto names = cellsOf(columns.header);
  const std::size_t states = observed.entries.entries().size();
  if (names.size() < states + 1) throw UsageError("the run's header has fewer columns than its charts have states");
  columns.outputs.assign(names.begin() + 1, names.end() - static_cast<std::ptrdiff_t>(states));
  columns.states.assign(names.end() - static_cast<std::ptrdiff_t>(states), names.end());
  // The entries are matched to the state columns by their order; the names prove the match.
  const auto entries = observed.entries.entries();
  for (std::size_t i = 0; i < states; ++i) {
    if (!columns.states[i].ends_with("Chart/" + entries[i].path)) {
      throw UsageError(fmt::format("the state column '{}' is not the chart's state '{}'", columns.states[i], entries[i].path));
    }
  }
  columns.parameters = parameterNames(observed.entries.charts());
  return columns;
}

void checkRunInput(LoadedLibrary& library, const RunOptions& options) {
  ObservedRun observed(library);
  const Simulation simulation(library, observed.coverage, options);
}

JobResult runJob(LoadedLibrary& library, RunOptions options, const RunColumns& columns) {
  options.states = true;
  options.coverage = false;
  JobResult result;
  ObservedRun observed(library);
  const std::size_t warningsBefore = library.host().warnings().size();
  RowWatcher rows([&] { observed.entries.stepCompleted(); });
  std::ostream csv(&rows);
  std::ostringstream report;
  try {
    Simulation simulation(library, observed.coverage, options);
    simulation.run(csv, report);
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  result.steps = rows.rows();
  result.warnings = library.host().warnings().size() - warningsBefore;
  if (result.error) return result;

  // Every run of one sweep has the same charts; a run that did not is not summed up as if it had.
  if (rows.header() != columns.header) {
    result.error = fmt::format("the run's columns ({}) are not the sweep's ({})", rows.header(), columns.header);
    return result;
  }
  result.states = observed.entries.entries();
  if (result.states.size() != columns.states.size()) {
    result.error = fmt::format("the run's charts have {} states, the sweep's columns {}", result.states.size(),
                               columns.states.size());
    return result;
  }
  if (result.steps > 0) {
    const auto cells = cellsOf(rows.lastRow());
    const auto first = cells.begin() + 1;
    result.outputs.assign(first, first + static_cast<std::ptrdiff_t>(columns.outputs.size()));
  }
  return result;
}

}  // namespace tarvik::sim
