// A diagram's state to and from the saved-state file: every block's dialog parameters and cells
// named as the chart names them, restored all or nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "diagram.h"
#include "saved_state_file.h"

namespace tarvik::sim {

// A block's cells as it would save them now, each named by the chart.
std::vector<SavedCell> savedCellsOf(Diagram& diagram, std::size_t block);

// The state after `step` (0: before the first), with the parameters in force, written to `path`.
void saveDiagram(Diagram& diagram, std::int64_t step, const std::filesystem::path& path);

// Refuses, naming `file`, a state of another model or of another set of charts than the diagram's.
void checkSavedRunFits(const Diagram& diagram, const SavedRun& run, const std::string& file);

// Refuses what checkSavedRunFits refuses and cells that are not the chart's; when a block refuses
// its state, the blocks already restored get their own state back, so that nothing of the file is
// applied. The parameters are not applied here: they are set before the blocks are initialised.
void restoreDiagram(Diagram& diagram, const SavedRun& run, const std::string& file);

}  // namespace tarvik::sim
