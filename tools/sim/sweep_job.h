// One run of a sweep, in this process: fresh blocks of the loaded library on one input file with
// one parameter set, reduced to what the summary keeps (the steps run, each state's first entry and
// entries, the final outputs, the library's warnings, or the error that stopped the run).
// Also the run of no steps that gives the columns every run of the sweep writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "loaded_library.h"
#include "simulation.h"
#include "state_entry_observer.h"

namespace tarvik::sim {

// The columns of the sweep's runs, as the driver names them.
struct RunColumns {
  std::string header;                   // the driver's CSV header of a run with state columns
  std::vector<std::string> outputs;     // outputs by name
  std::vector<std::string> states;      // states by path
  std::vector<std::string> parameters;  // the dialog parameters, named as --param takes them
};

struct JobResult {
  std::int64_t steps = 0;               // steps completed
  std::vector<StateEntries> states;     // in the order of RunColumns::states
  std::vector<std::string> outputs;     // after the last step, as the driver writes them; none when no step ran
  std::size_t warnings = 0;             // warnings the library gave during the run
  std::optional<std::string> error;     // what stopped the run
};

// Runs no step: throws UsageError or LibraryError as the driver would for these options.
RunColumns runColumns(LoadedLibrary& library, RunOptions options);

// Reads and checks the options' input file against the charts, as a run would before its first
// step, and forgets it; throws UsageError naming the file, line and column.
void checkRunInput(LoadedLibrary& library, const RunOptions& options);

// Never throws for the run's own errors: they end up in the result.
JobResult runJob(LoadedLibrary& library, RunOptions options, const RunColumns& columns);

}  // namespace tarvik::sim
