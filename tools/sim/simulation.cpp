// One run of the driver.
#include "simulation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <map>
#include <memory>
#include <set>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "coverage_report.h"
#include "csv_input.h"
#include "run_bounds.h"
#include "saved_state_file.h"
#include "simulator/sim_block.h"
#include "usage_error.h"

namespace tarvik::sim {

using chart::Array;
using chart::DataScope;

namespace {

struct Port {
  std::size_t block = 0;  // index into the diagram's blocks
  std::size_t port = 0;   // input port, or output port (1 to m)
};

struct Wire {
  Port source;
  Port destination;
};

}  // namespace

class Simulation::Diagram {
public:
  Diagram(LoadedLibrary& library, CoverageObserver& observer, const RunOptions& options)
      : library_(library), observer_(observer), model_(options.model) {
    std::vector<int> charts;
    if (options.chart) {
      charts.push_back(*options.chart);
    } else {
      for (int n = 1; n <= kMostCharts; ++n) {
        const auto ports = library.command("get_autoinheritance_info", {static_cast<double>(n)});
        if (!ports || !ports->isClass(chart::ArrayClass::Struct)) break;
        charts.push_back(n);
      }
    }
    qualified_ = charts.size() > 1;
    for (int chart : charts) {
      try {
        blocks_.push_back(std::make_unique<SimBlock>(library, model_, chart, static_cast<double>(blocks_.size() + 1),
                                                     fmt::format("{}/Chart{}", model_, chart)));
      } catch (const LoadError& e) {
        throw UsageError(e.what());
      }
    }
    for (auto& block : blocks_) {
      block->setWorkWidths();
      block->start();
    }
  }

  ~Diagram() {
    for (auto& block : blocks_) {
      try {
        block->terminate();
      } catch (const LibraryError&) {
        // The run's own outcome has been reported; ending the blocks adds nothing to it.
      }
    }
  }

  const chart::ChartDescription& description(std::size_t block) const {
    const ChartRecord* record = observer_.recordFor(blocks_[block]->block());
    if (!record) throw UsageError("the chart did not register with the observer");
    return record->description;
  }

  std::string name(std::size_t block, const std::string& datum) const {
    return qualified_ ? fmt::format("{}.{}", blocks_[block]->chart(), datum) : datum;
  }

  std::vector<std::string> names(std::size_t block, DataScope scope) const {
    std::vector<std::pair<int, std::string>> byPort;
    for (const auto& datum : description(block).data) {
      if (datum.scope == scope) byPort.emplace_back(datum.port, datum.name);
    }
    std::sort(byPort.begin(), byPort.end());
    std::vector<std::string> result;
    for (const auto& entry : byPort) result.push_back(entry.second);
    return result;
  }

  // "N.name" (or "name" for a one-chart diagram) as an input or output port.
  std::optional<Port> find(const std::string& text, DataScope scope, bool alwaysQualified = false) const {
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      const std::string prefix = fmt::format("{}.", blocks_[b]->chart());
      const bool qualifiedHere = qualified_ || alwaysQualified;
      std::string datum = text;
      if (qualifiedHere) {
        if (text.rfind(prefix, 0) != 0) continue;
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

  void setParameters(const std::vector<std::string>& assignments) {
    for (const auto& assignment : assignments) {
      const std::size_t equals = assignment.find('=');
      if (equals == std::string::npos) throw UsageError(fmt::format("--param {}: expected NAME=VALUE", assignment));
      const std::string name = assignment.substr(0, equals);
      bool set = false;
      for (std::size_t b = 0; b < blocks_.size() && !set; ++b) {
        for (const auto& datum : description(b).data) {
          if (datum.scope != DataScope::Parameter || this->name(b, datum.name) != name) continue;
          try {
            blocks_[b]->setDialogParameter(static_cast<std::size_t>(datum.dialogIndex), parseParameterValue(assignment.substr(equals + 1)));
          } catch (const UsageError& e) {
            throw UsageError(fmt::format("--param {}: {}", assignment, e.what()));
          }
          set = true;
          break;
        }
      }
      if (!set) throw UsageError(fmt::format("--param {}: no chart of {} here has a parameter named '{}'", assignment, model_, name));
    }
  }

  void initialise() {
    for (auto& block : blocks_) {
      block->processParameters();
      block->initialise();
    }
  }

  void addWire(const std::string& text) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) throw UsageError(fmt::format("--wire {}: expected SRC=DST", text));
    const auto source = find(text.substr(0, equals), DataScope::Output, true);
    const auto destination = find(text.substr(equals + 1), DataScope::Input, true);
    if (!source) throw UsageError(fmt::format("--wire {}: '{}' is not an output (written N.name)", text, text.substr(0, equals)));
    if (!destination) throw UsageError(fmt::format("--wire {}: '{}' is not an input (written N.name)", text, text.substr(equals + 1)));
    for (const auto& wire : wires_) {
      if (wire.destination.block == destination->block && wire.destination.port == destination->port) {
        throw UsageError(fmt::format("--wire {}: that input is already wired", text));
      }
    }
    wires_.push_back({*source, *destination});
  }

  // Sources before the blocks they feed.
  void orderBlocks() {
    std::set<std::size_t> placed;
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

  bool isWired(std::size_t block, std::size_t port) const {
    return std::any_of(wires_.begin(), wires_.end(),
                       [&](const Wire& w) { return w.destination.block == block && w.destination.port == port; });
  }

  // Which table column feeds each unwired input.
  void bindInputs(const InputTable* table) {
    std::set<std::size_t> used;
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      const auto inputs = names(b, DataScope::Input);
      for (std::size_t port = 0; port < inputs.size(); ++port) {
        if (isWired(b, port)) continue;
        const std::string column = name(b, inputs[port]);
        if (!table) {
          columns_.push_back({b, port, std::nullopt});
          continue;
        }
        const auto index = table->column(column);
        if (!index) throw UsageError(fmt::format("{}:1: no column for the input '{}'", table->source, column));
        used.insert(*index);
        columns_.push_back({b, port, index});
      }
    }
    if (!table) return;
    checkCellsFit(*table);
    for (std::size_t i = 0; i < table->columns.size(); ++i) {
      if (used.count(i)) continue;
      const auto port = find(table->columns[i], DataScope::Input);
      throw UsageError(fmt::format("{}:1: column {} ('{}') {}", table->source, i + 1, table->columns[i],
                                   port ? "is an input fed by a wire" : "is not an input of the diagram"));
    }
  }

  // A uint16 or boolean input takes only the values its type holds: a cell that it would change is
  // refused before the run, rather than rounded or wrapped on the way in.
  void checkCellsFit(const InputTable& table) const {
    for (const auto& column : columns_) {
      if (!column.index) continue;
      const chart::SignalType type = blocks_[column.block]->inputType(column.port);
      if (type == chart::SignalType::Double) continue;
      for (std::size_t row = 0; row < table.rows.size(); ++row) {
        const double value = table.rows[row][*column.index];
        const bool fits = type == chart::SignalType::UInt16
                              ? value >= 0.0 && value <= 65535.0 && value == std::floor(value)
                              : value == 0.0 || value == 1.0;
        if (fits) continue;
        throw UsageError(fmt::format("{}:{}: column {} ('{}'): {} is not a {} value ({})", table.source, table.lines[row],
                                     *column.index + 1, table.columns[*column.index], value,
                                     type == chart::SignalType::UInt16 ? "uint16" : "boolean",
                                     type == chart::SignalType::UInt16 ? "a whole number from 0 to 65535" : "0 or 1"));
      }
    }
  }

  void restore(const SavedRun& run, const std::string& file) {
    if (run.model != model_) throw UsageError(fmt::format("{}: saved from {}, not {}", file, run.model, model_));
    // A state of part of the diagram would leave the other blocks fresh at a step they never ran.
    for (const auto& block : blocks_) {
      const bool saved = std::any_of(run.blocks.begin(), run.blocks.end(),
                                     [&](const SavedBlock& entry) { return entry.chart == block->chart(); });
      if (!saved) throw UsageError(fmt::format("{}: \"blocks\" has no entry for chart {} of this run", file, block->chart()));
    }
    // Snapshots first: they name each chart's cells, and they undo a restore that a later block refuses.
    std::vector<Array::Ptr> snapshots;
    for (auto& block : blocks_) snapshots.push_back(block->saveState());
    std::vector<std::pair<std::size_t, Array::Ptr>> states;
    for (const auto& saved : run.blocks) {
      const auto b = blockOfChart(saved.chart);
      if (!b) throw UsageError(fmt::format("{}: chart {} is not a block of this run", file, saved.chart));
      const Array* info = library_.host().savedStateInfo(blocks_[*b]->block().handle);
      const Array* vars = info ? info->field(0, "varInfo") : nullptr;
      const std::size_t expected = vars ? vars->numel() : 0;
      if (saved.cells.size() != expected) {
        throw UsageError(fmt::format("{}: chart {} has {} entries, the file {}", file, saved.chart, expected, saved.cells.size()));
      }
      auto cells = Array::cellColumn(expected + 1);
      for (std::size_t i = 0; i < expected; ++i) {
        const std::string entry = vars->field(i, "name")->text();
        if (saved.cells[i].name != entry) {
          throw UsageError(fmt::format("{}: chart {}, entry {} is '{}' where the chart has '{}'", file, saved.chart, i + 1,
                                       saved.cells[i].name, entry));
        }
        cells->setCell(i, saved.cells[i].value->duplicate());
      }
      cells->setCell(expected, Array::doubleMatrix(0, 0));
      states.emplace_back(*b, std::move(cells));
    }
    for (std::size_t i = 0; i < states.size(); ++i) {
      try {
        blocks_[states[i].first]->restoreState(*states[i].second);
      } catch (const LibraryError&) {
        for (std::size_t j = 0; j < i; ++j) blocks_[states[j].first]->restoreState(*snapshots[states[j].first]);
        throw;
      }
    }
  }

  void save(std::int64_t step, const std::filesystem::path& path) {
    SavedRun run{model_, step, {}};
    for (auto& block : blocks_) {
      auto state = block->saveState();
      const Array* vars = library_.host().savedStateInfo(block->block().handle)->field(0, "varInfo");
      SavedBlock saved{block->chart(), {}};
      for (std::size_t i = 0; i < state->numel(); ++i) {
        saved.cells.push_back({vars->field(i, "name")->text(), state->cell(i)->duplicate()});
      }
      run.blocks.push_back(std::move(saved));
    }
    writeSavedRun(run, path);
  }

  void writeHeader(std::ostream& csv, bool states) const {
    csv << "step";
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      for (const auto& output : names(b, DataScope::Output)) csv << ',' << name(b, output);
    }
    if (states) {
      for (std::size_t b = 0; b < blocks_.size(); ++b) {
        for (const auto& state : description(b).states) csv << ',' << name(b, "Chart/" + state.path);
      }
    }
    csv << '\n';
  }

  void step(std::int64_t step, const std::vector<double>* row) {
    for (auto& block : blocks_) block->setTime(static_cast<double>(step - 1));
    for (const auto& column : columns_) {
      blocks_[column.block]->setInput(column.port, row && column.index ? (*row)[*column.index] : 0.0);
    }
    for (std::size_t b : order_) {
      for (const auto& wire : wires_) {
        if (wire.destination.block == b) {
          try {
            blocks_[b]->setInput(wire.destination.port, blocks_[wire.source.block]->output(wire.source.port));
          } catch (const std::invalid_argument& e) {
            throw UsageError(fmt::format("step {}: a wire into chart {}: {}", step, blocks_[b]->chart(), e.what()));
          }
        }
      }
      blocks_[b]->step();
    }
  }

  void writeRow(std::ostream& csv, std::int64_t step, bool states) const {
    csv << step;
    for (const auto& block : blocks_) {
      for (std::size_t port = 1; port <= block->outputCount(); ++port) csv << ',' << fmt::format("{}", block->output(port));
    }
    if (states) {
      for (const auto& block : blocks_) {
        for (bool active : observer_.recordFor(block->block())->active) csv << ',' << (active ? 1 : 0);
      }
    }
    csv << '\n';
  }

  std::vector<const ChartRecord*> records() const {
    std::vector<const ChartRecord*> result;
    for (const auto& block : blocks_) result.push_back(observer_.recordFor(block->block()));
    return result;
  }

private:
  struct Column {
    std::size_t block;
    std::size_t port;
    std::optional<std::size_t> index;
  };

  std::optional<std::size_t> blockOfChart(int chart) const {
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
      if (blocks_[b]->chart() == chart) return b;
    }
    return std::nullopt;
  }

  LoadedLibrary& library_;
  CoverageObserver& observer_;
  std::string model_;
  bool qualified_ = false;
  std::vector<std::unique_ptr<SimBlock>> blocks_;
  std::vector<Wire> wires_;
  std::vector<std::size_t> order_;
  std::vector<Column> columns_;
};

Array::Ptr parseParameterValue(const std::string& text) {
  if (text.empty() || text.front() != '[') {
    const auto number = parseNumber(text);
    if (!number) throw UsageError(fmt::format("'{}' is not a number or a matrix [a b; c d]", text));
    return Array::doubleScalar(*number);
  }
  if (text.back() != ']') throw UsageError(fmt::format("'{}': a matrix ends with ]", text));
  std::vector<std::vector<double>> rows(1);
  std::string body = text.substr(1, text.size() - 2);
  std::string word;
  auto flush = [&] {
    if (word.empty()) return;
    const auto number = parseNumber(word);
    if (!number) throw UsageError(fmt::format("'{}' in '{}' is not a number", word, text));
    rows.back().push_back(*number);
    word.clear();
  };
  for (char c : body) {
    if (c == ' ' || c == ',') flush();
    else if (c == ';') {
      flush();
      rows.emplace_back();
    } else word += c;
  }
  flush();
  if (rows.size() == 1 && rows[0].empty()) return Array::doubleMatrix(0, 0);
  for (const auto& row : rows) {
    if (row.size() != rows[0].size()) throw UsageError(fmt::format("'{}': rows of different lengths", text));
  }
  auto matrix = Array::doubleMatrix(rows.size(), rows[0].size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) matrix->setNumberAt(c * rows.size() + r, rows[r][c]);
  }
  return matrix;
}

Simulation::Simulation(LoadedLibrary& library, CoverageObserver& observer, const RunOptions& options)
    : options_(options) {
  // Every file the user gave is read and checked before the first block method runs.
  if (options.input) table_ = readInputFile(*options.input);
  std::optional<SavedRun> saved;
  if (options.restore) saved = readSavedRun(*options.restore);

  diagram_ = std::make_unique<Diagram>(library, observer, options);
  diagram_->setParameters(options.parameters);
  for (const auto& wire : options.wires) diagram_->addWire(wire);
  diagram_->orderBlocks();
  diagram_->bindInputs(table_ ? &*table_ : nullptr);
  diagram_->initialise();
  if (saved) diagram_->restore(*saved, options.restore->string());

  // Steps and saved steps are bounded when they are read, so none of this can overflow.
  if (saved) first_ = saved->step + 1;
  const auto rows = table_ ? static_cast<std::int64_t>(table_->rows.size()) : 0;
  std::int64_t count = 0;
  if (options.steps) {
    count = *options.steps;
  } else if (table_) {
    if (saved && saved->step > rows) {
      throw UsageError(fmt::format("{}: saved after step {}, but {} has only {} rows (give --steps to run on with the last row held)",
                                   options.restore->string(), saved->step, table_->source, rows));
    }
    count = rows - (first_ - 1);
  } else {
    throw UsageError("give --in FILE or --steps N: there is nothing to say how many steps to run");
  }
  if (table_ && rows == 0 && count > 0) throw UsageError(fmt::format("{}: no rows to run", table_->source));
  last_ = first_ + count - 1;
  if (options.save && (options.save->step < first_ - 1 || options.save->step > last_)) {
    throw UsageError(fmt::format("--save {}:{}: this run covers steps {} to {}", options.save->step,
                                 options.save->file.string(), first_ - 1, last_));
  }
}

Simulation::~Simulation() = default;

void Simulation::run(std::ostream& csv, std::ostream& report) {
  diagram_->writeHeader(csv, options_.states);
  const auto& save = options_.save;
  if (save && save->step == first_ - 1) diagram_->save(save->step, save->file);
  for (std::int64_t step = first_; step <= last_; ++step) {
    const std::vector<double>* row = nullptr;
    if (table_) {
      const auto rows = static_cast<std::int64_t>(table_->rows.size());
      row = &table_->rows[static_cast<std::size_t>(std::min(step, rows) - 1)];
    }
    diagram_->step(step, row);
    diagram_->writeRow(csv, step, options_.states);
    if (save && save->step == step) diagram_->save(step, save->file);
  }
  csv.flush();
  if (options_.coverage) writeCoverageReport(diagram_->records(), report);
}

}  // namespace tarvik::sim
