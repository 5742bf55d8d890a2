// Building a chart block from its chart's port description.
#include "sim_block.h"

#include <fmt/format.h>

namespace tarvik::sim {

using chart::Array;

namespace {

std::size_t portCount(const Array* description, std::string_view field) {
  const Array* ports = description->field(0, field);
  return ports && ports->isClass(chart::ArrayClass::Struct) ? ports->numel() : 0;
}

void requireDoublePorts(const Array* description, std::string_view field, int chart) {
  const Array* ports = description->field(0, field);
  if (!ports || !ports->isClass(chart::ArrayClass::Struct)) return;
  for (std::size_t i = 0; i < ports->numel(); ++i) {
    const Array* type = ports->field(i, "type");
    const Array* base = type ? type->field(0, "base") : nullptr;
    if (!base || base->numberAt(0) != static_cast<double>(chart::SignalType::Double)) {
      throw LoadError(fmt::format("chart {}: {} {} is not a double signal, which this host does not carry yet",
                                  chart, field, i + 1));
    }
  }
}

}  // namespace

SimBlock::SimBlock(LoadedLibrary& library, std::string model, int chart, double handle, std::string path)
    : library_(library), chart_(chart) {
  const auto description = library.command("get_autoinheritance_info", {static_cast<double>(chart)});
  if (!description || !description->isClass(chart::ArrayClass::Struct)) {
    throw LoadError(fmt::format("the library {} has no chart {}", model, chart));
  }
  requireDoublePorts(description.get(), "inputs", chart);
  requireDoublePorts(description.get(), "outputs", chart);
  inputs_.assign(portCount(description.get(), "inputs"), 0.0);
  outputs_.assign(portCount(description.get(), "outputs") + 1, 0.0);
  block_.host = &library.host();
  for (double& input : inputs_) block_.inputs.push_back({&input, chart::SignalType::Double});
  for (double& output : outputs_) block_.outputs.push_back({&output, chart::SignalType::Double});
  block_.reusableOutputs.assign(outputs_.size(), false);
  block_.handle = handle;
  block_.path = std::move(path);
  const std::size_t parameters = portCount(description.get(), "parameters");
  for (std::size_t i = 0; i < parameters; ++i) {
    block_.dialogParameters.push_back(Array::doubleScalar(0.0));
    block_.tunableParameters.push_back(true);
  }
  library.host().bindBlock(handle, std::move(model), chart);
}

SimBlock::~SimBlock() {
  if (!block_.userData) return;
  try {
    terminate();
  } catch (const LibraryError&) {
    // Nothing is left to report to: the block is going away either way.
  }
}

void SimBlock::setDialogParameter(std::size_t index, Array::Ptr value) {
  block_.dialogParameters.at(index) = std::move(value);
}

void SimBlock::bringUp() {
  setWorkWidths();
  start();
  processParameters();
  initialise();
}

int SimBlock::testPoint(std::string_view path) const {
  const auto* map = library_.host().testPoints(block_);
  if (!map) return -1;
  for (const auto& entry : map->entries) {
    if (entry.blockPath == path) return *static_cast<const std::uint8_t*>(entry.address);
  }
  return -1;
}

}  // namespace tarvik::sim
