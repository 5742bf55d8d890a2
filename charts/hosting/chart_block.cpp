// The operations every chart block shares: lifecycle, gateway, observer reporting and the echo.
#include "chart_block.h"

#include <algorithm>

#include <fmt/format.h>

#include "block_library.h"
#include "chart_error.h"
#include "host_calls.h"
#include "signal_access.h"

namespace tarvik::chart {

ChartBlock::ChartBlock(Block& block, BlockLibrary& library, const ChartDefinition& definition)
    : stateFlags_(definition.description.states.size(), 0), block_(block), library_(library), definition_(definition) {}

ChartBlock::~ChartBlock() = default;

ChartBlock* ChartBlock::of(const Block& block) {
  auto* record = static_cast<ChartInfoRecord*>(block.userData);
  if (!record || !record->instance) {
    raiseFormatted("Block '{}' has no chart instance: mdlStart has not run for it.", block.path);
  }
  return record->instance;
}

const double* ChartBlock::storage(int) const { return nullptr; }

const void* ChartBlock::datumAddress(const DatumDescription& datum) const {
  switch (datum.scope) {
    case DataScope::Input: return block_.inputs.at(static_cast<std::size_t>(datum.port)).address;
    case DataScope::Output: return block_.outputs.at(static_cast<std::size_t>(datum.port)).address;
    case DataScope::Parameter:
    case DataScope::Local: break;
  }
  if (const double* kept = storage(datum.number)) return kept;
  raiseFormatted("Chart {} keeps no value for its datum '{}'.", definition_.number, datum.name);
}

// The chart reads its ports through the signals the host gave the block at start, and they stay
// put until terminate; so do the instance's own values. Both can be located once.
void ChartBlock::locateData() {
  const auto& data = definition_.description.data;
  data_.clear();
  data_.reserve(data.size());
  for (const auto& datum : data) data_.push_back({datumAddress(datum), datum.type});
}

void ChartBlock::start() {
  info_.chartKind = 0;
  info_.chartInitialised = false;
  info_.instance = this;
  block_.userData = &info_;
  locateData();
  const auto& data = definition_.description.data;
  if (!block_.generatingCode) {
    for (const auto& point : definition_.testPoints) {
      const void* address = nullptr;
      if (point.state >= 0) {
        address = &stateFlags_.at(static_cast<std::size_t>(point.state));
      } else {
        const auto local = std::find_if(data.begin(), data.end(), [&](const DatumDescription& datum) {
          return datum.scope == DataScope::Local && datum.name == point.signalName;
        });
        if (local == data.end()) {
          raiseFormatted("Chart {} has no local datum '{}' to log.", definition_.number, point.signalName);
        }
        address = data_[static_cast<std::size_t>(local - data.begin())].address;
      }
      testPointMap_.entries.push_back({address, point.path, point.signalName, point.dataType, 0});
    }
    host().registerTestPoints(block_, testPointMap_);
  }
  if (auto* observer = host().observer()) {
    ChartDescription registered = definition_.description;
    for (std::size_t i = 0; i < registered.data.size(); ++i) registered.data[i].address = data_[i].address;
    ticket_ = observer->registerChart(library_.observerMachine, registered, block_);
  }
}

void ChartBlock::initialise() {
  if (auto* observer = host().observer()) observer->resetActiveStates(ticket_);
  loadParameters();
  library_.currentTime = block_.time;
  pendingRestore_ = 0;
  sideEffectsInfo_.reset();
  clearActivity();
  std::fill(stateFlags_.begin(), stateFlags_.end(), std::uint8_t{0});
  for (std::size_t i = 0; i < definition_.initialOutputs.size(); ++i) {
    const std::size_t port = i + 1;
    const bool reusable = port < block_.reusableOutputs.size() && block_.reusableOutputs[port];
    if (!reusable) setOutput(static_cast<int>(port), definition_.initialOutputs[i]);
  }
}

void ChartBlock::recomputeTestPoints() {
  for (std::size_t state = 0; state < stateFlags_.size(); ++state) {
    stateFlags_[state] = stateShownActive(static_cast<int>(state)) ? 1 : 0;
  }
}

void ChartBlock::reportData() {
  auto* observer = host().observer();
  if (!observer) return;
  const auto& data = definition_.description.data;
  for (std::size_t i = 0; i < data.size(); ++i) {
    observer->datum(ticket_, data[i].number, readValue(data_[i].address, data_[i].type));
  }
}

void ChartBlock::gateway() {
  if (pendingRestore_) {
    recomputeTestPoints();
    pendingRestore_ = 0;
  }
  library_.currentTime = block_.time;
  notify(Notification::GatewayEntered, ObjectKind::Chart, definition_.number);
  reportData();
  const int savedEvent = library_.currentEvent;
  library_.currentEvent = kCallEvent;
  step();
  library_.currentEvent = savedEvent;
  if (auto* observer = host().observer()) observer->checkConfiguration(ticket_);
}

void ChartBlock::enable() { library_.currentTime = block_.time; }
void ChartBlock::disable() { library_.currentTime = block_.time; }

void ChartBlock::terminate() {
  if (block_.generatingCode || block_.externalMode)
    host().markForCodeGeneration(block_, "codeGenerationIdentifier", 0.0);
  sideEffectsInfo_.reset();
  if (!block_.generatingCode) host().withdrawTestPoints(block_);
}

void ChartBlock::writeCode() {
  if (!block_.generatingCode) return;
  host().markForCodeGeneration(block_, "symbolMapping", static_cast<double>(definition_.number));
  host().markForCodeGeneration(block_, "ChartType=StateChart", 1.0);
}

double ChartBlock::input(int port) const { return readSignal(block_.inputs.at(static_cast<std::size_t>(port))); }

double ChartBlock::output(int port) const { return readSignal(block_.outputs.at(static_cast<std::size_t>(port))); }

void ChartBlock::setOutput(int port, double value) {
  writeSignal(block_.outputs.at(static_cast<std::size_t>(port)), value);
}

void ChartBlock::writeOutput(int port, int datum, double value) {
  setOutput(port, value);
  if (auto* observer = host().observer()) observer->datum(ticket_, datum, value);
}

void ChartBlock::reportDatum(int datum, double value) {
  if (auto* observer = host().observer()) observer->datum(ticket_, datum, value);
}

void ChartBlock::setErrorPrefix(std::string prefix) { library_.errorPrefix = std::move(prefix); }

void ChartBlock::writeEchoedOutput(int port, int datum, double value) {
  writeOutput(port, datum, value);
  echoAssignment(host(), definition_.description.data.at(static_cast<std::size_t>(datum)).name, value);
}

bool ChartBlock::guard(int transition, bool outcome) {
  auto* observer = host().observer();
  if (!observer) return outcome;
  observer->notify(ticket_, Notification::TransitionTested, ObjectKind::Transition, transition, library_.currentEvent,
                   library_.currentTime);
  return observer->guard(ticket_, transition, outcome, library_.currentEvent, library_.currentTime);
}

void ChartBlock::notify(Notification what, ObjectKind kind, int number) {
  if (auto* observer = host().observer()) {
    observer->notify(ticket_, what, kind, number, library_.currentEvent, library_.currentTime);
  }
}

void ChartBlock::decision(int state, int childCode) {
  if (auto* observer = host().observer()) observer->decision(ticket_, state, childCode);
}

void ChartBlock::activate(int state) {
  stateFlags_.at(static_cast<std::size_t>(state)) = 1;
  notify(Notification::StateActive, ObjectKind::State, state);
}

void ChartBlock::deactivate(int state) {
  notify(Notification::ExitBegin, ObjectKind::State, state);
  stateFlags_.at(static_cast<std::size_t>(state)) = 0;
  notify(Notification::StateInactive, ObjectKind::State, state);
}

void ChartBlock::redrawAfterRestore() {
  auto* observer = host().observer();
  if (!observer) return;
  const bool animating = observer->animationEnabled(ticket_);
  observer->setAnimation(ticket_, false);
  std::vector<bool> active(stateFlags_.size());
  for (std::size_t state = 0; state < active.size(); ++state) active[state] = stateShownActive(static_cast<int>(state));
  observer->redraw(ticket_, chartShownActive(), active);
  observer->setAnimation(ticket_, animating);
}

}  // namespace tarvik::chart
