// The leak-detection chart, chart 1 of the model tarvik_complet_IHM: its definition for the block
// library (ports, parameters, saved state, test points, observer picture) and its checksum.
#pragma once

#include <vector>

#include "hosting/block_library.h"
#include "hosting/chart_definition.h"

namespace tarvik::leak {

chart::ChartDefinition leakChartDefinition();

// The library's checksum, a build identifier.
chart::Checksum leakLibraryChecksum();

// The saved state's entries in descriptor order, as an instance saves and restores them.
std::vector<chart::SavedStateEntry> leakSavedState();

// Allocates a zero-filled chart instance for a block; nullptr when memory runs out.
chart::ChartBlock* createLeakChart(chart::Block& block, chart::BlockLibrary& library);

}  // namespace tarvik::leak
