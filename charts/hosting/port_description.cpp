// The port description of a chart.
#include "port_description.h"

namespace tarvik::chart {

namespace {

Array::Ptr describeSignals(const std::vector<SignalType>& types) {
  auto signals = Array::structMatrix(1, types.size(), {"size", "type", "complexity"});
  for (std::size_t i = 0; i < types.size(); ++i) {
    auto size = Array::doubleMatrix(1, 2);
    size->setNumberAt(0, 1.0);
    size->setNumberAt(1, 1.0);
    auto type = Array::structMatrix(1, 1, {"base", "fixpt"});
    type->setField(0, "base", Array::doubleScalar(static_cast<double>(types[i])));
    type->setField(0, "fixpt", Array::doubleMatrix(0, 0));
    signals->setField(i, "size", std::move(size));
    signals->setField(i, "type", std::move(type));
    signals->setField(i, "complexity", Array::doubleScalar(0.0));
  }
  return signals;
}

}  // namespace

Array::Ptr describePorts(const ChartDefinition& chart) {
  auto description = Array::structMatrix(1, 1, {"checksum", "inputs", "parameters", "outputs"});
  auto checksum = Array::doubleMatrix(4, 1);
  for (std::size_t i = 0; i < 4; ++i) checksum->setNumberAt(i, static_cast<double>(chart.portChecksum[i]));
  description->setField(0, "checksum", std::move(checksum));
  description->setField(0, "inputs", describeSignals(chart.inputTypes));
  description->setField(
      0, "parameters",
      chart.parameterTypes.empty() ? Array::doubleMatrix(0, 0) : describeSignals(chart.parameterTypes));
  description->setField(0, "outputs", describeSignals(chart.outputTypes));
  return description;
}

}  // namespace tarvik::chart
