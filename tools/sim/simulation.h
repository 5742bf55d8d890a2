// One run of the driver: chart blocks of one library as one diagram, stepped from an input table,
// with wires between them, saved and restored states, state columns and a coverage report.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "simulator/coverage_observer.h"
#include "csv_input.h"
#include "simulator/loaded_library.h"

namespace tarvik::sim {

struct SaveRequest {
  std::int64_t step = 0;  // after this step; 0: before the first
  std::filesystem::path file;
};

struct RunOptions {
  std::string model;
  std::optional<int> chart;          // none: every chart of the library
  std::vector<std::string> parameters;  // NAME=VALUE
  std::optional<std::filesystem::path> input;
  std::optional<std::int64_t> steps;  // at most kMostSteps
  bool states = false;
  bool coverage = false;
  std::optional<SaveRequest> save;
  std::optional<std::filesystem::path> restore;
  std::vector<std::string> wires;    // SRC=DST
};

// A run made ready: the constructor reads every input file, builds and initialises the blocks,
// applies parameters, wires and the restored state, and checks that the steps to run and the step
// to save fit together. It writes nothing, so that a caller can open its outputs only once every
// input has been read. Throws UsageError for bad usage or input, LibraryError when the library
// ends a call with an error.
class Simulation {
public:
  Simulation(LoadedLibrary& library, CoverageObserver& observer, const RunOptions& options);
  ~Simulation();
  Simulation(const Simulation&) = delete;
  Simulation& operator=(const Simulation&) = delete;

  // Streams the header and one row per step to `csv`, writes the saved state at its step and,
  // at the end, the coverage report to `report`.
  void run(std::ostream& csv, std::ostream& report);

private:
  class Diagram;
  RunOptions options_;
  std::unique_ptr<Diagram> diagram_;
  std::optional<InputTable> table_;
  std::int64_t first_ = 1;  // the steps this run covers (none when last_ < first_)
  std::int64_t last_ = 0;
};

// A dialog parameter value: a number, or a matrix written "[1 2; 3 4]".
chart::Array::Ptr parseParameterValue(const std::string& text);

}  // namespace tarvik::sim
