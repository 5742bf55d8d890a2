// One run of the driver.
#include "simulation.h"

#include <algorithm>

#include <fmt/format.h>

#include "coverage_report.h"
#include "csv_recorder.h"
#include "diagram_state.h"
#include "run_parameters.h"
#include "saved_state_file.h"
#include "usage_error.h"

namespace tarvik::sim {

using chart::DataScope;

namespace {

// "step", then the outside inputs (when `inputs` is given), the outputs and (with `states`) the
// states; the kind of each column after "step" goes to `kinds`.
std::vector<std::string> columnsOf(const Diagram& diagram, const InputColumns* inputs, bool states,
                                   std::vector<ColumnKind>& kinds) {
  std::vector<std::string> columns{"step"};
  auto add = [&](std::string name, ColumnKind kind) {
    columns.push_back(std::move(name));
    kinds.push_back(kind);
  };
  if (inputs) {
    for (const auto& name : inputs->names()) add(name, ColumnKind::Input);
  }
  for (std::size_t b = 0; b < diagram.blockCount(); ++b) {
    for (const auto& output : diagram.names(b, DataScope::Output)) add(diagram.name(b, output), ColumnKind::Output);
  }
  if (states) {
    for (std::size_t b = 0; b < diagram.blockCount(); ++b) {
      for (const auto& state : diagram.record(b).description.states)
        add(diagram.name(b, "Chart/" + state.path), ColumnKind::State);
    }
  }
  return columns;
}

}  // namespace

Simulation::Simulation(LoadedLibrary& library, CoverageObserver& observer, const RunOptions& options)
    : options_(options) {
  // The header and the saved state are read and checked before the first block method runs.
  if (options.input) reader_ = std::make_unique<InputReader>(*options.input, options.separator);
  std::optional<SavedRun> saved;
  if (options.restore) saved = readSavedRun(*options.restore);

  diagram_ = std::make_unique<Diagram>(library, observer, options.model, options.chart);
  const std::string savedFile = options.restore ? options.restore->string() : std::string();
  if (saved) checkSavedRunFits(*diagram_, *saved, savedFile);
  const auto changes = setRunParameters(*diagram_, options.parameters, saved ? &*saved : nullptr, savedFile,
                                        !options.parametersOptional);
  if (!changes.empty()) parameterNote_ = parameterChangesNote(changes, savedFile);
  for (const auto& wire : options.wires) diagram_->addWire(wire);
  diagram_->orderBlocks();
  if (reader_) binding_.emplace(*diagram_, *reader_, options.cast);
  else binding_.emplace(*diagram_);
  diagram_->initialise();
  if (saved) restoreDiagram(*diagram_, *saved, options.restore->string());
  if (options.inputs) inputColumns_.emplace(*diagram_);
  columns_ = columnsOf(*diagram_, inputColumns_ ? &*inputColumns_ : nullptr, options.states, kinds_);

  // Steps and saved steps are bounded when they are read, so none of this can overflow.
  if (saved) first_ = saved->step + 1;
  if (options.steps) last_ = first_ + *options.steps - 1;
  else if (!reader_) throw UsageError("give --in FILE or --steps N: there is nothing to say how many steps to run");
  if (reader_) {
    // A restored run goes on from the row after its saved step; the rows before are read and
    // checked like any other, and the first step's row is read now, so that a run refused
    // there writes nothing.
    while (reader_->rowsRead() < first_ - 1 && reader_->next()) binding_->check(reader_->row(), reader_->line());
    if (!options.steps && reader_->rowsRead() < first_ - 1) {
      throw UsageError(fmt::format(
          "{}: saved after step {}, but {} has only {} rows (give --steps to run on with the last row held)",
          options.restore->string(), saved->step, reader_->source(), reader_->rowsRead()));
    }
    if (!last_ || *last_ >= first_) rowFor(first_);
  }
  // The observer costs a call per datum, state and guard at every step: it stays only for what
  // needs it.
  if (!options.states && !options.coverage) library.host().attachObserver(nullptr);
  if (options.save) {
    // Without a step count the run ends with the input, whose rows are counted for this check alone.
    const std::int64_t last = last_ ? *last_ : countInputRows(*options.input);
    if (options.save->step < first_ - 1 || options.save->step > last) {
      throw UsageError(fmt::format("--save {}:{}: this run covers steps {} to {}", options.save->step,
                                   options.save->file.string(), first_ - 1, last));
    }
  }
}

Simulation::~Simulation() = default;

bool Simulation::rowFor(std::int64_t step) {
  if (reader_->rowsRead() >= step) return true;
  if (!inputEnded_ && reader_->next()) {
    binding_->check(reader_->row(), reader_->line());
    return true;
  }
  inputEnded_ = true;
  if (!last_) return false;
  if (reader_->rowsRead() == 0) throw UsageError(fmt::format("{}: no rows to run", reader_->source()));
  return true;
}

void Simulation::run(std::span<RunRecorder* const> recorders) {
  const auto records = diagram_->records();
  std::vector<double> values(columns_.size() - 1);
  try {
    for (RunRecorder* recorder : recorders) recorder->begin(columns_);
    const auto& save = options_.save;
    if (save && save->step == first_ - 1) saveDiagram(*diagram_, save->step, save->file);
    for (std::int64_t step = first_; !last_ || step <= *last_; ++step) {
      if (reader_) {
        if (!rowFor(step)) break;
        binding_->apply(*diagram_, reader_->row());
      } else {
        binding_->apply(*diagram_, {});
      }
      diagram_->step(step);
      std::size_t column = 0;
      if (inputColumns_) {
        inputColumns_->read(*diagram_, values);
        column = inputColumns_->names().size();
      }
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
      ++stepsRun_;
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
