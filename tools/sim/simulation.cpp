// One run of the driver.
#include "simulation.h"

#include <algorithm>

#include <fmt/format.h>

#include "coverage_report.h"
#include "csv_recorder.h"
#include "diagram_state.h"
#include "saved_state_file.h"
#include "usage_error.h"

namespace tarvik::sim {

using chart::DataScope;

namespace {

std::vector<std::string> columnsOf(const Diagram& diagram, bool states) {
  std::vector<std::string> columns{"step"};
  for (std::size_t b = 0; b < diagram.blockCount(); ++b) {
    for (const auto& output : diagram.names(b, DataScope::Output)) columns.push_back(diagram.name(b, output));
  }
  if (states) {
    for (std::size_t b = 0; b < diagram.blockCount(); ++b) {
      for (const auto& state : diagram.record(b).description.states) columns.push_back(diagram.name(b, "Chart/" + state.path));
    }
  }
  return columns;
}

}  // namespace

Simulation::Simulation(LoadedLibrary& library, CoverageObserver& observer, const RunOptions& options)
    : options_(options) {
  // Every file the user gave is read and checked before the first block method runs.
  if (options.input) table_ = readInputFile(*options.input);
  std::optional<SavedRun> saved;
  if (options.restore) saved = readSavedRun(*options.restore);

  diagram_ = std::make_unique<Diagram>(library, observer, options.model, options.chart);
  diagram_->setParameters(options.parameters);
  for (const auto& wire : options.wires) diagram_->addWire(wire);
  diagram_->orderBlocks();
  if (table_) {
    binding_.emplace(*diagram_, table_->columns, table_->source);
    for (std::size_t row = 0; row < table_->rows.size(); ++row) binding_->check(table_->rows[row], table_->lines[row]);
  } else {
    binding_.emplace(*diagram_);
  }
  diagram_->initialise();
  if (saved) restoreDiagram(*diagram_, *saved, options.restore->string());
  columns_ = columnsOf(*diagram_, options.states);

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

void Simulation::run(std::span<RunRecorder* const> recorders) {
  const auto records = diagram_->records();
  std::vector<double> values(columns_.size() - 1);
  try {
    for (RunRecorder* recorder : recorders) recorder->begin(columns_);
    const auto& save = options_.save;
    if (save && save->step == first_ - 1) saveDiagram(*diagram_, save->step, save->file);
    for (std::int64_t step = first_; step <= last_; ++step) {
      if (table_) {
        const auto rows = static_cast<std::int64_t>(table_->rows.size());
        binding_->apply(*diagram_, table_->rows[static_cast<std::size_t>(std::min(step, rows) - 1)]);
      } else {
        binding_->apply(*diagram_, {});
      }
      diagram_->step(step);
      std::size_t column = 0;
      for (std::size_t b = 0; b < diagram_->blockCount(); ++b) {
        const SimBlock& block = diagram_->block(b);
        for (std::size_t port = 1; port <= block.outputCount(); ++port) values[column++] = block.output(port);
      }
      if (options_.states) {
        for (const ChartRecord* record : records) {
          for (bool active : record->active) values[column++] = active ? 1.0 : 0.0;
        }
      }
      for (RunRecorder* recorder : recorders) recorder->row(step, values);
      if (save && save->step == step) saveDiagram(*diagram_, step, save->file);
    }
  } catch (...) {
    for (RunRecorder* recorder : recorders) recorder->flush();
    throw;
  }
  for (RunRecorder* recorder : recorders) recorder->flush();
}

void Simulation::run(std::ostream& csv, std::ostream& report) {
  CsvRecorder rows(csv);
  RunRecorder* const recorders[] = {&rows};
  run(recorders);
  if (options_.coverage) writeCoverageReport(records(), report);
}

}  // namespace tarvik::sim
