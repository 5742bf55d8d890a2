// One run of the driver: the chart blocks of one library as one diagram, stepped from an input
// file, with wires between them, a saved and a restored state, and recorders watching each step
// (CSV rows, the plot's summary) and the coverage counted by the observer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "diagram.h"
#include "input_binding.h"
#include "input_columns.h"
#include "input_reader.h"
#include "integer_cast.h"
#include "run_recorder.h"
#include "simulator/coverage_observer.h"
#include "simulator/loaded_library.h"

namespace tarvik::sim {

struct SaveRequest {
  std::int64_t step = 0;  // after this step; 0: before the first
  std::filesystem::path file;
};

struct RunOptions {
  std::string model;
  std::optional<int> chart;             // none: every chart of the library
  std::vector<std::string> parameters;  // NAME=VALUE
  // Only a run made to learn its columns or check its input, which steps nothing, may leave a
  // dialog parameter unset.
  bool parametersOptional = false;
  std::optional<std::filesystem::path> input;
  std::optional<char> separator;      // of the input's cells; none: recognised from its header
  IntegerCast cast;                   // for input values that an integer port cannot hold
  std::optional<std::int64_t> steps;  // at most kMostSteps
  bool states = false;
  bool coverage = false;
  bool inputs = false;  // the inputs fed from outside the diagram as columns, before the outputs
  std::optional<SaveRequest> save;
  std::optional<std::filesystem::path> restore;
  std::vector<std::string> wires;  // SRC=DST
};

// A run made ready: the constructor reads the restored state, opens the input file and reads its
// header, builds and initialises the blocks, applies parameters, wires and the restored state,
// reads the rows up to the first step's, and checks that the steps to run and the step to save fit
// together (counting the input's rows first when that needs their number). It writes nothing, so
// that a caller opens its outputs only once the inputs have been checked that far. The rows after
// are read as the run reaches them. Throws UsageError for bad usage or input, LibraryError when
// the library ends a call with an error.
class Simulation {
 public:
  // `observer` must be attached to the library's host; it is detached once the blocks are ready
  // when the options ask for neither state columns nor coverage.
  Simulation(LoadedLibrary& library, CoverageObserver& observer, const RunOptions& options);
  ~Simulation();
  Simulation(const Simulation&) = delete;
  Simulation& operator=(const Simulation&) = delete;

  // "step", with options.inputs the inputs fed from outside, the outputs and, with options.states,
  // the state columns.
  const std::vector<std::string>& columns() const { return columns_; }
  // What each column after "step" holds.
  const std::vector<ColumnKind>& columnKinds() const { return kinds_; }

  // Runs every step (once per Simulation), handing each row to every recorder as it is stepped,
  // and writes the saved state at its step. Nothing is kept per step. On an error (a bad row of the input when it is
  // reached, the library's), the recorders are flushed with the rows of the steps run.
  void run(std::span<RunRecorder* const> recorders);
  // The run as CSV to `csv` and, with options.coverage, the coverage report to `report` at the end.
  void run(std::ostream& csv, std::ostream& report);

  // Each block's states, transitions and guard outcomes as counted so far.
  std::vector<const ChartRecord*> records() const { return diagram_->records(); }
  // The steps run so far, each handed to the recorders.
  std::int64_t stepsRun() const { return stepsRun_; }

  // What the run tells its user before it starts: the saved parameters that --param replaced
  // (empty when none were).
  const std::string& parameterNote() const { return parameterNote_; }

 private:
  // Whether step `step`'s row is in reader_->row() (the last row held past the end); false when
  // the input has ended and no step count was given.
  bool rowFor(std::int64_t step);

  RunOptions options_;
  std::unique_ptr<Diagram> diagram_;
  std::unique_ptr<InputReader> reader_;
  bool inputEnded_ = false;
  std::optional<InputBinding> binding_;
  std::vector<std::string> columns_;
  std::vector<ColumnKind> kinds_;
  std::optional<InputColumns> inputColumns_;
  std::string parameterNote_;
  std::int64_t first_ = 1;            // the first step this run covers
  std::optional<std::int64_t> last_;  // its last step, when known before the run
  std::int64_t stepsRun_ = 0;
};

}  // namespace tarvik::sim
