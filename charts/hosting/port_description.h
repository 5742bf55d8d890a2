// The port description of a chart: the answer to "get_autoinheritance_info".
#pragma once

#include "array.h"
#include "chart_definition.h"

namespace tarvik::chart {

Array::Ptr describePorts(const ChartDefinition& chart);

}  // namespace tarvik::chart
