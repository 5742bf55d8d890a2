// The driver's saved-state file: JSON naming each block's dialog parameters and cells with their
// values (and each cell's class), so that a run can be resumed later.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "hosting/array.h"

namespace tarvik::sim {

struct SavedCell {
  std::string name;
  chart::Array::Ptr value;
};

// A dialog parameter in force when the state was saved, by the chart's own name.
struct SavedParameter {
  std::string name;
  chart::Array::Ptr value;  // a double scalar or matrix
};

struct SavedBlock {
  int chart = 0;
  // None in a file written before the parameters were saved with the cells.
  std::optional<std::vector<SavedParameter>> parameters;
  std::vector<SavedCell> cells;
};

struct SavedRun {
  std::string model;
  std::int64_t step = 0;
  std::vector<SavedBlock> blocks;
};

void writeSavedRun(const SavedRun& run, const std::filesystem::path& path);
// Refuses a file that does not parse, a step that is not a whole number from 0 to kMostSteps, a
// "blocks" list that is empty or names a chart twice, a chart that is not a whole number, a
// parameter named twice or whose value is not a number or a matrix, or a cell whose class or value
// cannot be built, naming the file and the entry. A block without "parameters" is read as one.
SavedRun readSavedRun(const std::filesystem::path& path);

}  // namespace tarvik::sim
