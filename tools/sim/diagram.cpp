// The diagram of chart blocks: building, parameters, wires and the step.
#include "diagram.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "run_bounds.h"
#include "usage_error.h"

namespace tarvik::sim {

using chart::DataScope;

namespace {

// The library's charts are numbered from 1 without gaps; its port description answers for each.
std::vector<int> chartsOf(LoadedLibrary& library) {
  // Probes chart numbers from 1 up to kMostCharts and stops at the first number whose answer is
  // missing or not a struct. A gap therefore ends the list, and the limit bounds the probing.
  std::vector<int> charts;
  for (int n = 1; n <= kMostCharts; ++n) {
    const auto ports = library.command("get_autoinheritance_info", {static_cast<double>(n)});
    if (!ports || !ports->isClass(chart::ArrayClass::Struct)) break;
    charts.push_back(n);
  }
  return charts;
}

}  // namespace

Diagram::Diagram(LoadedLibrary& library, CoverageObserver& observer, std::string model, std::optional<int> chart)
    : library_(library), observer_(observer), model_(std::move(model)) {
  std::vector<int> charts = chartsOf(library);
  // With `--chart N`, the list is narrowed to that one chart after checking that the library has
  // it.
  if (chart) {
    if (std::find(charts.begin(), charts.end(), *chart) == charts.end()) {
      throw UsageError(fmt::format("--chart {}: the library {} has no chart {} (its charts: {})", *chart, model_,
                                   *chart, fmt::join(charts, ", ")));
    }
    charts = {*chart};
  }
  // Names are qualified only when more than one block runs. A `--chart N` run stays unqualified
  // even in a library of several charts.
  qualified_ = charts.size() > 1;
  for (int number : charts) {
    try {
      // Each block's number is blocks_.size() + 1 taken before the push, so blocks are numbered 1,
      // 2, ... in build order. A LoadError becomes a UsageError.
      blocks_.push_back(std::make_unique<SimBlock>(library, model_, number, static_cast<double>(blocks_.size() + 1),
                                                   fmt::format("{}/Chart{}", model_, number)));
    } catch (const LoadError& e) {
      throw UsageError(e.what());
    }
  }
  // Work widths are set and blocks started only after every block is built, so a chart that fails
  // to load throws before any block has started.
  for (auto& block : blocks_) {
    block->setWorkWidths();
    block->start();
  }
}

// Each block is terminated in turn. A LibraryError from one is swallowed, so the destructor does
// not throw and the remaining blocks are still terminated.
Diagram::~Diagram() {
  for (auto& block : blocks_) {
    try {
      block->terminate();
    } catch (const LibraryError&) {
      // The run's own outcome has been reported; ending the blocks adds nothing to it.
    }
  }
}

// Looks the record up by the block's handle and throws UsageError when the observer has none.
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

// Pairs are sorted by port first, so the names come out in port order whatever order the
// description lists them in.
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

// `alwaysQualified` forces "N.name" even in a one-chart diagram, which is the form --wire accepts.
std::vector<std::string> Diagram::allNames(DataScope scope, bool alwaysQualified) const {
  std::vector<std::string> result;
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    for (const auto& datum : names(b, scope)) {
      result.push_back(alwaysQualified ? fmt::format("{}.{}", blocks_[b]->chart(), datum) : name(b, datum));
    }
  }
  return result;
}

std::vector<ParameterSlot> Diagram::parameters() const {
  std::vector<ParameterSlot> result;
  for (std::size_t b = 0; b < blocks_.size(); ++b) {
    for (const auto& datum : record(b).description.data) {
      if (datum.scope != DataScope::Parameter) continue;
      // The slot keeps both names: the chart's bare one and the one --param takes. The dialog
      // index is cast to a size for later sorting.
      result.push_back({b, datum.name, name(b, datum.name), static_cast<std::size_t>(datum.dialogIndex)});
    }
  }
  return result;
}

std::string Diagram::title() const {
  if (blocks_.size() == 1) return fmt::format("{} chart {}", model_, blocks_.front()->chart());
  std::vector<int> charts;
  for (const auto& block : blocks_) charts.push_back(block->chart());
  return fmt::format("the charts {} of {}", fmt::join(charts, ", "), model_);
}

// When names are qualified, a block is tried only if the text starts with its "N." prefix, which
// is then stripped. For example, with charts 1 and 2, "2.flow" skips block 0 (prefix "1.") and
// looks up "flow" among block 1's names.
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
      // Output ports are numbered from 1 and input ports from 0, so an output's list index is
      // shifted by one.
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

// Each block has its parameters processed before it is initialised, one block after another in
// block order.
void Diagram::initialise() {
  for (auto& block : blocks_) {
    block->processParameters();
    block->initialise();
  }
}

void Diagram::addWire(const std::string& text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) throw UsageError(fmt::format("--wire {}: expected SRC=DST", text));
  // Resolves one side of the wire: the source from the outputs and the destination from the
  // inputs, both always in "N.name" form. An unknown name throws and lists every valid name of
  // that scope.
  const auto end = [&](bool isSource) {
    const std::string given = isSource ? text.substr(0, equals) : text.substr(equals + 1);
    const DataScope scope = isSource ? DataScope::Output : DataScope::Input;
    if (const auto port = find(given, scope, true)) return *port;
    throw UsageError(fmt::format("--wire {}: '{}' is not an {} (written N.name; the {}s: {})", text, given,
                                 isSource ? "output" : "input", isSource ? "output" : "input",
                                 fmt::join(allNames(scope, true), ", ")));
  };
  const Port source = end(true);
  const Port destination = end(false);
  // An input takes at most one wire, but one output may feed several inputs.
  if (isWired(destination.block, destination.port))
    throw UsageError(fmt::format("--wire {}: that input is already wired", text));
  wires_.push_back({source, destination});
}

// Repeats passes over the blocks, placing each block once every wire into it comes from a block
// already placed. For example, with one wire from block 1 into block 0, the first pass places
// block 1 and the second places block 0, giving the order [1, 0].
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
    // A pass that places nothing means the remaining blocks wire into each other, or a block into
    // itself.
    if (!progress) throw UsageError("the wires form a loop: no block can run first");
  }
}

bool Diagram::isWired(std::size_t block, std::size_t inputPort) const {
  return std::any_of(wires_.begin(), wires_.end(),
                     [&](const Wire& w) { return w.destination.block == block && w.destination.port == inputPort; });
}

void Diagram::step(std::int64_t step) {
  // Every block gets its time before any block runs: step 1 runs at time 0, step 2 at time 1.
  for (auto& block : blocks_) block->setTime(static_cast<double>(step - 1));
  // Follows order_, so orderBlocks() must have run after the last wire; until then order_ is
  // empty.
  for (std::size_t b : order_) {
    // Because sources come first in order_, the output read here is the one the source produced in
    // this same step.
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
