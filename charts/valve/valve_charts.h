// The two charts of the valve block libraries, described for one model name. Both libraries are
// built from these sources; only the model name differs between them.
#pragma once

#include <string>
#include <vector>

#include "hosting/block_library.h"
#include "hosting/chart_definition.h"

namespace tarvik::valve {

chart::ChartDefinition sequencingChartDefinition(const std::string& model);
chart::ChartDefinition limitSwitchChartDefinition(const std::string& model);

// The checksum of both valve libraries: a build identifier shared by the two models.
chart::Checksum valveLibraryChecksum();

inline std::vector<chart::ChartDefinition> valveCharts(const std::string& model) {
  return {sequencingChartDefinition(model), limitSwitchChartDefinition(model)};
}

}  // namespace tarvik::valve
