// Building a chart block from its chart's port description.
#include "simulator/sim_block.h"

#include <stdexcept>

#include <fmt/format.h>

#include "hosting/signal_access.h"
#include "simulator/signal_types.h"

namespace tarvik::sim {

using chart::Array;

namespace {

std::size_t portCount(const Array* description, std::string_view field) {
  const Array* ports = description->field(0, field);
  return ports && ports->isClass(chart::ArrayClass::Struct) ? ports->numel() : 0;
}

std::vector<chart::SignalType> portTypes(const Array* description, std::string_view field, int chart) {
  std::vector<chart::SignalType> types;
  const Array* ports = description->field(0, field);
  if (!ports || !ports->isClass(chart::ArrayClass::Struct)) return types;
  for (std::size_t i = 0; i < ports->numel(); ++i) {
    const Array* type = ports->field(i, "type");
    const Array* base = type ? type->field(0, "base") : nullptr;
    const double code = base && base->isNumeric() && !base->isEmpty() ? base->numberAt(0) : -1.0;
    bool known = false;
    for (auto candidate : {chart::SignalType::Double, chart::SignalType::UInt16, chart::SignalType::Boolean}) {
      if (code == static_cast<double>(candidate)) {
        types.push_back(candidate);
        known = true;
      }
    }
    if (!known) {
      throw LoadError(fmt::format("chart {}: {} {} has the type code {}, which this host does not carry", chart, field,
                                  i + 1, code));
    }
  }
  return types;
}

}  // namespace

SimBlock::SimBlock(LoadedLibrary& library, std::string model, int chart, double handle, std::string path)
    : library_(library), chart_(chart) {
  const auto description = library.command("get_autoinheritance_info", {static_cast<double>(chart)});
  if (!description || !description->isClass(chart::ArrayClass::Struct)) {
    throw LoadError(fmt::format("the library {} has no chart {}", model, chart));
  }
  const auto inputTypes = portTypes(description.get(), "inputs", chart);
  auto outputTypes = portTypes(description.get(), "outputs", chart);
  outputTypes.insert(outputTypes.begin(), chart::SignalType::Double);
  std::size_t counts[3] = {0, 0, 0};
  auto slot = [](chart::SignalType type) {
    return type == chart::SignalType::Double ? 0 : type == chart::SignalType::UInt16 ? 1 : 2;
  };
  for (auto type : inputTypes) ++counts[slot(type)];
  for (auto type : outputTypes) ++counts[slot(type)];
  doubles_.assign(counts[0], 0.0);
  words_.assign(counts[1], 0);
  booleans_.assign(counts[2], 0);
  std::size_t next[3] = {0, 0, 0};
  auto place = [&](chart::SignalType type) -> chart::Signal {
    const std::size_t index = next[slot(type)]++;
    switch (type) {
      case chart::SignalType::UInt16: return {&words_[index], type};
      case chart::SignalType::Boolean: return {&booleans_[index], type};
      case chart::SignalType::Double: break;
    }
    return {&doubles_[index], type};
  };
  block_.host = &library.host();
  for (auto type : inputTypes) block_.inputs.push_back(place(type));
  for (auto type : outputTypes) block_.outputs.push_back(place(type));
  block_.reusableOutputs.assign(block_.outputs.size(), false);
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

void SimBlock::setInput(std::size_t port, double value) {
  const chart::Signal& signal = block_.inputs.at(port);
  if (!signalHolds(signal.type, value)) {
    throw std::invalid_argument(
        fmt::format("{} does not fit the {} input {}", value, signalTypeName(signal.type), port));
  }
  chart::writeSignal(signal, value);
}

double SimBlock::output(std::size_t port) const { return chart::readSignal(block_.outputs.at(port)); }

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
