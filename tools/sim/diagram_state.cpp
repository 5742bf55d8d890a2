// Saving and restoring a diagram's state.
#include "diagram_state.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "usage_error.h"

namespace tarvik::sim {

using chart::Array;

namespace {

// The chart's names of its saved cells, from the conversion info it gave the host.
const Array* cellNames(Diagram& diagram, std::size_t block) {
  const Array* info = diagram.library().host().savedStateInfo(diagram.block(block).block().handle);
  return info ? info->field(0, "varInfo") : nullptr;
}

}  // namespace

void saveDiagram(Diagram& diagram, std::int64_t step, const std::filesystem::path& path) {
  SavedRun run{diagram.model(), step, {}};
  for (std::size_t b = 0; b < diagram.blockCount(); ++b) {
    SimBlock& block = diagram.block(b);
    auto state = block.saveState();
    const Array* vars = cellNames(diagram, b);
    SavedBlock saved{block.chart(), {}};
    for (std::size_t i = 0; i < state->numel(); ++i) {
      saved.cells.push_back({vars->field(i, "name")->text(), state->cell(i)->duplicate()});
    }
    run.blocks.push_back(std::move(saved));
  }
  writeSavedRun(run, path);
}

void restoreDiagram(Diagram& diagram, const SavedRun& run, const std::string& file) {
  if (run.model != diagram.model())
    throw UsageError(fmt::format("{}: saved from {}, not {}", file, run.model, diagram.model()));
  // A state of part of the diagram would leave the other blocks fresh at a step they never ran.
  for (std::size_t b = 0; b < diagram.blockCount(); ++b) {
    const int chart = diagram.block(b).chart();
    const bool saved = std::any_of(run.blocks.begin(), run.blocks.end(),
                                   [&](const SavedBlock& entry) { return entry.chart == chart; });
    if (!saved) throw UsageError(fmt::format("{}: \"blocks\" has no entry for chart {} of this run", file, chart));
  }
  // Snapshots first: they name each chart's cells, and they undo a restore that a later block refuses.
  std::vector<Array::Ptr> snapshots;
  for (std::size_t b = 0; b < diagram.blockCount(); ++b) snapshots.push_back(diagram.block(b).saveState());
  std::vector<std::pair<std::size_t, Array::Ptr>> states;
  for (const auto& saved : run.blocks) {
    const auto b = diagram.blockOfChart(saved.chart);
    if (!b) throw UsageError(fmt::format("{}: chart {} is not a block of this run", file, saved.chart));
    const Array* vars = cellNames(diagram, *b);
    const std::size_t expected = vars ? vars->numel() : 0;
    if (saved.cells.size() != expected) {
      throw UsageError(
          fmt::format("{}: chart {} has {} entries, the file {}", file, saved.chart, expected, saved.cells.size()));
    }
    auto cells = Array::cellColumn(expected + 1);
    for (std::size_t i = 0; i < expected; ++i) {
      const std::string entry = vars->field(i, "name")->text();
      if (saved.cells[i].name != entry) {
        throw UsageError(fmt::format("{}: chart {}, entry {} is '{}' where the chart has '{}'", file, saved.chart,
                                     i + 1, saved.cells[i].name, entry));
      }
      cells->setCell(i, saved.cells[i].value->duplicate());
    }
    cells->setCell(expected, Array::doubleMatrix(0, 0));
    states.emplace_back(*b, std::move(cells));
  }
  for (std::size_t i = 0; i < states.size(); ++i) {
    try {
      diagram.block(states[i].first).restoreState(*states[i].second);
    } catch (const LibraryError&) {
      for (std::size_t j = 0; j < i; ++j) diagram.block(states[j].first).restoreState(*snapshots[states[j].first]);
      throw;
    }
  }
}

}  // namespace tarvik::sim
