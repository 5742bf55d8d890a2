// One run of a sweep, in this process: fresh blocks of the loaded library on one input file with
// one parameter set, reduced to what the summary keeps (the steps run, each state's first entry and
// entries, the final outputs, the library's warnings, or the error that stopped the run).
// Also the run of no steps that gives the columns every run of the sweep writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simulation.h"
#include "simulator/loaded_library.h"

namespace tarvik::sim {

// The columns of the sweep's runs, as the driver names them.
struct RunColumns {
  std::vector<std::string> all;         // the driver's columns of a run with state columns, "step" first
  std::vector<std::string> outputs;     // outputs by name
  std::vector<std::string> states;      // states by path
  std::vector<std::string> parameters;  // the dialog parameters, named as --param takes them
};

struct StateEntries {
  std::optional<std::int64_t> firstStep;  // none: never entered
  std::int64_t count = 0;
};

struct JobResult {
  std::int64_t steps = 0;            // steps completed
  std::vector<StateEntries> states;  // in the order of RunColumns::states
  std::vector<std::string> outputs;  // after the last step, as the driver writes them; none when no step ran
  std::size_t warnings = 0;          // warnings the library gave during the run
  std::optional<std::string> error;  // what stopped the run
};

// Runs no step: throws UsageError or LibraryError as the driver would for these options.
RunColumns runColumns(LoadedLibrary& library, RunOptions options);

// Reads and checks the options' input file against the charts as the driver does before its
// first step (its header and first row), and forgets it; throws UsageError naming the file, line
// and column. A later row is read, and refused, by the runs that reach it.
void checkRunInput(LoadedLibrary& library, const RunOptions& options);

// Never throws for the run's own errors, a bad row of its input among them: they end up in the
// result, with the steps run before them.
JobResult runJob(LoadedLibrary& library, RunOptions options, const RunColumns& columns);

}  // namespace tarvik::sim
