// A sweep's run in this process, watched row by row through a recorder of its own and the
// observer's counts of state entries.
#include "sweep_job.h"

#include <algorithm>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "number_text.h"
#include "run_recorder.h"
#include "simulator/coverage_observer.h"
#include "usage_error.h"

namespace tarvik::sim {

namespace {

// The run's observer attached to the library's host for as long as this lives, and the library's
// warnings counted rather than kept: a long run may warn at every step.
class WatchedHost {
 public:
  WatchedHost(LoadedLibrary& library, CoverageObserver& observer)
      : host_(library.host()), before_(host_.warningCount()) {
    host_.attachObserver(&observer);
    host_.showWarningsOn(&silent_);
  }
  ~WatchedHost() {
    host_.attachObserver(nullptr);
    host_.showWarningsOn(nullptr);
  }
  WatchedHost(const WatchedHost&) = delete;
  WatchedHost& operator=(const WatchedHost&) = delete;

  std::size_t warnings() const { return host_.warningCount() - before_; }

 private:
  SimHost& host_;
  std::size_t before_;
  std::ostream silent_{nullptr};
};

// Sums a run up as its rows come: the steps run, the last row's outputs and, for each state, the
// step of its first entry. The observer has counted a step's entries by the time its row comes, so
// a state first counted at that row was first entered in that step (or, for step 1, before it).
// Keeps nothing per step.
class JobRecorder final : public RunRecorder {
 public:
  JobRecorder(const std::vector<const ChartRecord*>& records, std::size_t outputs) : outputs_(outputs) {
    for (const ChartRecord* record : records) {
      for (const auto& state : record->description.states) {
        states_.push_back({&record->entered.at(static_cast<std::size_t>(state.number)), {}});
      }
    }
    unentered_ = states_.size();
  }

  void begin(std::span<const std::string>) override {}
  void row(std::int64_t step, std::span<const double> values) override {
    ++steps_;
    std::copy_n(values.begin(), outputs_.size(), outputs_.begin());
    if (unentered_ == 0) return;
    for (State& state : states_) {
      if (!state.firstStep && *state.entered > 0) {
        state.firstStep = step;
        --unentered_;
      }
    }
  }

  std::int64_t steps() const { return steps_; }
  std::vector<StateEntries> states() const {
    std::vector<StateEntries> result;
    for (const State& state : states_) result.push_back({state.firstStep, *state.entered});
    return result;
  }
  // As the driver writes them; none before the first step.
  std::vector<std::string> outputs() const {
    std::vector<std::string> result;
    if (steps_ == 0) return result;
    for (double value : outputs_) appendNumber(result.emplace_back(), value);
    return result;
  }

 private:
  struct State {
    const std::int64_t* entered;  // the observer's count
    std::optional<std::int64_t> firstStep;
  };

  std::vector<State> states_;
  std::size_t unentered_ = 0;
  std::vector<double> outputs_;
  std::int64_t steps_ = 0;
};

// How the driver names a parameter: qualified by its chart when the run has several.
std::vector<std::string> parameterNames(const std::vector<const ChartRecord*>& records) {
  std::vector<std::string> names;
  for (const ChartRecord* record : records) {
    for (const auto& datum : record->description.data) {
      if (datum.scope != chart::DataScope::Parameter) continue;
      names.push_back(records.size() > 1 ? fmt::format("{}.{}", record->description.chartNumber, datum.name)
                                         : datum.name);
    }
  }
  return names;
}

// State columns keep the observer attached, which counts the entries; coverage is not reported.
RunOptions withStates(RunOptions options) {
  options.states = true;
  options.coverage = false;
  return options;
}

}  // namespace

RunColumns runColumns(LoadedLibrary& library, RunOptions options) {
  options.input.reset();
  options.parameters.clear();
  options.parametersOptional = true;
  options.steps = 0;
  CoverageObserver observer;
  const WatchedHost watched(library, observer);
  const Simulation simulation(library, observer, withStates(options));

  RunColumns columns;
  columns.all = simulation.columns();
  const auto records = simulation.records();
  std::size_t states = 0;
  for (const ChartRecord* record : records) states += record->description.states.size();
  const auto firstState = columns.all.end() - static_cast<std::ptrdiff_t>(states);
  columns.outputs.assign(columns.all.begin() + 1, firstState);
  columns.states.assign(firstState, columns.all.end());
  columns.parameters = parameterNames(records);
  return columns;
}

void checkRunInput(LoadedLibrary& library, const RunOptions& options) {
  CoverageObserver observer;
  const WatchedHost watched(library, observer);
  RunOptions probe = options;
  probe.parametersOptional = true;
  const Simulation simulation(library, observer, probe);
}

JobResult runJob(LoadedLibrary& library, RunOptions options, const RunColumns& columns) {
  JobResult result;
  CoverageObserver observer;
  const WatchedHost watched(library, observer);
  std::optional<JobRecorder> recorder;
  try {
    Simulation simulation(library, observer, withStates(std::move(options)));
    // Every run of one sweep has the same charts; a run that did not is not summed up as if it had.
    if (simulation.columns() != columns.all) {
      throw UsageError(fmt::format("the run's columns ({}) are not the sweep's ({})",
                                   fmt::join(simulation.columns(), ","), fmt::join(columns.all, ",")));
    }
    recorder.emplace(simulation.records(), columns.outputs.size());
    RunRecorder* const recorders[] = {&*recorder};
    simulation.run(recorders);
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  result.steps = recorder ? recorder->steps() : 0;
  result.warnings = watched.warnings();
  if (result.error) return result;
  result.states = recorder->states();
  result.outputs = recorder->outputs();
  return result;
}

}  // namespace tarvik::sim
