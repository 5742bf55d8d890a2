// The driver's saved-state file: JSON naming each block's cells with their class and value, so
// that a run can be resumed later.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "hosting/array.h"

namespace tarvik::sim {

struct SavedCell {
  std::string name;
  chart::Array::Ptr value;
};

struct SavedBlock {
  int chart = 0;
  std::vector<SavedCell> cells;
};

struct SavedRun {
  std::string model;
  std::int64_t step = 0;
  std::vector<SavedBlock> blocks;
};

void writeSavedRun(const SavedRun& run, const std::filesystem::path& path);
// Refuses a file that does not parse, a step that is not a whole number from 0 to kMostSteps, a
// "blocks" list that is empty or names a chart twice, a chart that is not a whole number, or a
// cell whose class or value cannot be built, naming the file and the entry.
SavedRun readSavedRun(const std::filesystem::path& path);

}  // namespace tarvik::sim
