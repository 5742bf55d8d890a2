// One run of the driver: chart blocks of one library as one diagram, stepped from an input table,
// with wires between them, saved and restored states, state columns and a coverage report.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "coverage_observer.h"
#include "loaded_library.h"

namespace tarvik::sim {

struct RunOptions {
  std::string model;
  std::optional<int> chart;          // none: every chart of the library
  std::vector<std::string> parameters;  // NAME=VALUE
  std::optional<std::filesystem::path> input;
  std::optional<long> steps;
  bool states = false;
  bool coverage = false;
  std::optional<std::string> save;   // STEP:FILE
  std::optional<std::filesystem::path> restore;
  std::vector<std::string> wires;    // SRC=DST
};

// Throws UsageError for bad usage or input, LibraryError when the library ends a call with an error.
void runSimulation(LoadedLibrary& library, CoverageObserver& observer, const RunOptions& options, std::ostream& csv,
                   std::ostream& report);

// A dialog parameter value: a number, or a matrix written "[1 2; 3 4]".
chart::Array::Ptr parseParameterValue(const std::string& text);

}  // namespace tarvik::sim
