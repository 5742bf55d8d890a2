// A diagram's state to and from the saved-state file: every block's cells named as the chart
// names them, restored all or nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "diagram.h"
#include "saved_state_file.h"

namespace tarvik::sim {

// The state after `step` (0: before the first), written to `path`.
void saveDiagram(Diagram& diagram, std::int64_t step, const std::filesystem::path& path);

// Refuses, naming `file` and the entry, a state of another model, of another set of charts or with
// cells that are not the chart's; when a block refuses its state, the blocks already restored get
// their own state back, so that nothing of the file is applied.
void restoreDiagram(Diagram& diagram, const SavedRun& run, const std::string& file);

}  // namespace tarvik::sim
