// The diagram of chart blocks: building, parameters, wires and the step.
#include "diagram.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "parameter_value.h"
#include "run_bounds.h"
#include "usage_error.h"

namespace tarvik::sim {

using chart::DataScope;

Diagram::Diagram(LoadedLibrary& library, CoverageObserver& observer, std::string model, std::optional<int> chart)
    : library_(library), observer_(observer), model_(std::move(model)) {
  std::vector<int> charts;
  if (chart) {
    charts.push_back(*chart);
  } else {
    for (int n = 1; n <= kMostCharts; ++n) {
      const auto ports = library.command("get_autoinheritance_info", {static_cast<double>(n)});
      if (!ports || !ports->isClass(chart::ArrayClass::Struct)) break;
      charts.push_back(n);
    }
  }
  qualified_ = charts.size() > 1;
  for (int number : charts) {
    try {
      blocks_.push_back(std::make_unique<SimBlock>(library, model_, number, static_cast<double>(blocks_.size() + 1),
                                                   fmt::format("{}/Chart{}", model_, number)));
    } catch (const LoadError& e) {
      throw UsageError(e.what());
    }
  }
  for (auto& block : blocks_) {
    block->setWorkWidths();
    block->start();
  }
}

Diagram::~Diagram() {
  for (auto& block : blocks_) {
    try {
      block->terminate();
    } catch (const LibraryError&) {
      // The run's own outcome has been reported; ending the blocks adds nothing to it.
    }
  }
}

const ChartRecord& Diagram::record(std::size_t block) const {
  const ChartRecord* record = observer_.recordFor(blocks_[block]->block());
  if (!record) throw UsageError("the chart did not register with the observer");
  return *record;
}

std::vector<const ChartRecord*> Diagram::records() const {
  std::vector<const ChartRecord*> result;
  for (std::size_t b = 0; b < blocks_.size(); ++b) result.push_back(&record(b));
  return result;
}

std::string Diagram::name(std::size_t block, const std::string& datum) const {
  return qualified_ ? fmt::format("{}.{}", blocks_[block]->chart(), datum) : datum;
}

std::vector<std::string> Diagram::names(std::size_t block, DataScope scope) const {
  std::vector<std::pair<int, std::string>> byPort;
  for (const auto& datum : record(block).description.data) {
    if (datum.scope == scope) byPort.emplace_back(datum.port, datum.name);
  }
  std::sort(byPort.begin(), byPort.end());
  std::vector<std::string> result;
  for (const auto& entry : byPort) result.push_back(entry.second);
  return result;
}

std::optional<Port> Diagram::find(const std::string& text, DataScope scope, bool alwaysQualified) const {
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    const std::string prefix = fmt::format("{}.", blocks_[b]->chart());
    std::string datum = text;
    if (qualified_ || alwaysQualified) {
      if (!text.starts_with(prefix)) continue;
      datum = text.substr(prefix.size());
    }
    const auto list = names(b, scope);
    const auto found = std::find(list.begin(), list.end(), datum);
    if (found != list.end()) {
      const auto index = static_cast<std::size_t>(found - list.begin());
      return Port{b, scope == DataScope::Output ? index + 1 : index};
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> Diagram::blockOfChart(int chart) const {
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    if (blocks_[b]->chart() == chart) return b;
  }
  return std::nullopt;
}

void Diagram::setParameters(std::span<const std::string> assignments) {
  for (const auto& assignment : assignments) {
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos) throw UsageError(fmt::format("--param {}: expected NAME=VALUE", assignment));
    const std::string wanted = assignment.substr(0, equals);
    bool set = false;
    for (std::size_t b = 0; b < blocks_.size() && !set; ++b) {
      for (const auto& datum : record(b).description.data) {
        if (datum.scope != DataScope::Parameter || name(b, datum.name) != wanted) continue;
        try {
          blocks_[b]->setDialogParameter(static_cast<std::size_t>(datum.dialogIndex),
                                         parseParameterValue(assignment.substr(equals + 1)));
        } catch (const UsageError& e) {
          throw UsageError(fmt::format("--param {}: {}", assignment, e.what()));
        }
        set = true;
        break;
      }
    }
    if (!set) {
      throw UsageError(
          fmt::format("--param {}: no chart of {} here has a parameter named '{}'", assignment, model_, wanted));
    }
  }
}

void Diagram::initialise() {
  for (auto& block : blocks_) {
    block->processParameters();
    block->initialise();
  }
}

void Diagram::addWire(const std::string& text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) throw UsageError(fmt::format("--wire {}: expected SRC=DST", text));
  const auto source = find(text.substr(0, equals), DataScope::Output, true);
  const auto destination = find(text.substr(equals + 1), DataScope::Input, true);
  if (!source)
    throw UsageError(fmt::format("--wire {}: '{}' is not an output (written N.name)", text, text.substr(0, equals)));
  if (!destination) {
    throw UsageError(fmt::format("--wire {}: '{}' is not an input (written N.name)", text, text.substr(equals + 1)));
  }
  if (isWired(destination->block, destination->port))
    throw UsageError(fmt::format("--wire {}: that input is already wired", text));
  wires_.push_back({*source, *destination});
}

void Diagram::orderBlocks() {
  std::set<std::size_t> placed;
  order_.clear();
  while (order_.size() < blocks_.size()) {
    bool progress = false;
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      if (placed.count(b)) continue;
      const bool ready = std::all_of(wires_.begin(), wires_.end(), [&](const Wire& w) {
        return w.destination.block != b || placed.count(w.source.block);
      });
      if (ready) {
        order_.push_back(b);
        placed.insert(b);
        progress = true;
      }
    }
    if (!progress) throw UsageError("the wires form a loop: no block can run first");
  }
}

bool Diagram::isWired(std::size_t block, std::size_t inputPort) const {
  return std::any_of(wires_.begin(), wires_.end(),
                     [&](const Wire& w) { return w.destination.block == block && w.destination.port == inputPort; });
}

void Diagram::step(std::int64_t step) {
  for (auto& block : blocks_) block->setTime(static_cast<double>(step - 1));
  for (std::size_t b : order_) {
    for (const auto& wire : wires_) {
      if (wire.destination.block != b) continue;
      try {
        blocks_[b]->setInput(wire.destination.port, blocks_[wire.source.block]->output(wire.source.port));
      } catch (const std::invalid_argument& e) {
        throw UsageError(fmt::format("step {}: a wire into chart {}: {}", step, blocks_[b]->chart(), e.what()));
      }
    }
    blocks_[b]->step();
  }
}

}  // namespace tarvik::sim
