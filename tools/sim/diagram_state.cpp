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
  // The names come from the "varInfo" field of the first element of the host's saved-state info
  // for the block's handle. The result is null when either is absent.
  const Array* info = diagram.library().host().savedStateInfo(diagram.block(block).block().handle);
  return info ? info->field(0, "varInfo") : nullptr;
}

// The block's dialog parameters in dialog order, as the block holds them.
std::vector<SavedParameter> parametersOf(const Diagram& diagram, std::size_t block) {
  // parameters() lists data order, so this block's slots are picked out and re-sorted by dialog
  // index.
  std::vector<ParameterSlot> slots;
  for (const ParameterSlot& slot : diagram.parameters()) {
    if (slot.block == block) slots.push_back(slot);
  }
  std::sort(slots.begin(), slots.end(),
            [](const ParameterSlot& a, const ParameterSlot& b) { return a.dialogIndex < b.dialogIndex; });
  std::vector<SavedParameter> result;
  for (const ParameterSlot& slot : slots)
    result.push_back({slot.datum, diagram.block(block).dialogParameter(slot.dialogIndex).duplicate()});
  return result;
}

}  // namespace

std::vector<SavedCell> savedCellsOf(Diagram& diagram, std::size_t block) {
  // Cells are counted by the chart's names, not by the state. With no names, the result is empty,
  // and cell i is paired with name i.
  const auto state = diagram.block(block).saveState();
  const Array* vars = cellNames(diagram, block);
  std::vector<SavedCell> cells;
  for (std::size_t i = 0; vars && i < vars->numel(); ++i)
    cells.push_back({vars->field(i, "name")->text(), state->cell(i)->duplicate()});
  return cells;
}

void saveDiagram(Diagram& diagram, std::int64_t step, const std::filesystem::path& path) {
  // Blocks are written in diagram order, each with its chart number, its parameters and its named
  // cells.
  SavedRun run{diagram.model(), step, {}};
  for (std::size_t b = 0; b < diagram.blockCount(); ++b)
    run.blocks.push_back({diagram.block(b).chart(), parametersOf(diagram, b), savedCellsOf(diagram, b)});
  writeSavedRun(run, path);
}

// Checks both directions: every block of the diagram has an entry in the file, and every entry
// names a block of the diagram.
void checkSavedRunFits(const Diagram& diagram, const SavedRun& run, const std::string& file) {
  if (run.model != diagram.model())
    throw UsageError(fmt::format("{}: saved from {}, not {}", file, run.model, diagram.model()));
  // A state of part of the diagram would leave the other blocks fresh at a step they never ran.
  for (std::size_t b = 0; b < diagram.blockCount(); ++b) {
    const int chart = diagram.block(b).chart();
    const bool saved = std::any_of(run.blocks.begin(), run.blocks.end(),
                                   [&](const SavedBlock& entry) { return entry.chart == chart; });
    if (!saved) throw UsageError(fmt::format("{}: \"blocks\" has no entry for chart {} of this run", file, chart));
  }
  for (const auto& saved : run.blocks) {
    if (!diagram.blockOfChart(saved.chart))
      throw UsageError(fmt::format("{}: chart {} is not a block of this run", file, saved.chart));
  }
}

// All refusals by checkSavedRunFits and by the cell checks throw before any block is restored, so
// a UsageError leaves every block untouched.
void restoreDiagram(Diagram& diagram, const SavedRun& run, const std::string& file) {
  checkSavedRunFits(diagram, run, file);
  // Snapshots first: they name each chart's cells, and they undo a restore that a later block refuses.
  std::vector<Array::Ptr> snapshots;
  for (std::size_t b = 0; b < diagram.blockCount(); ++b) snapshots.push_back(diagram.block(b).saveState());
  std::vector<std::pair<std::size_t, Array::Ptr>> states;
  for (const auto& saved : run.blocks) {
    // The lookup cannot come back empty here, because checkSavedRunFits has already refused charts
    // that are not blocks.
    const auto b = diagram.blockOfChart(saved.chart);
    const Array* vars = cellNames(diagram, *b);
    // A chart without cell names expects exactly zero cells.
    const std::size_t expected = vars ? vars->numel() : 0;
    if (saved.cells.size() != expected) {
      throw UsageError(
          fmt::format("{}: chart {} has {} entries, the file {}", file, saved.chart, expected, saved.cells.size()));
    }
    // The column has one cell more than the named ones. The extra last cell is set to an empty
    // 0-by-0 matrix after the loop.
    auto cells = Array::cellColumn(expected + 1);
    for (std::size_t i = 0; i < expected; ++i) {
      const std::string entry = vars->field(i, "name")->text();
      // Names must match position by position. For example, a file whose second cell has another
      // name is refused as "entry 2".
      if (saved.cells[i].name != entry) {
        throw UsageError(fmt::format("{}: chart {}, entry {} is '{}' where the chart has '{}'", file, saved.chart,
                                     i + 1, saved.cells[i].name, entry));
      }
      cells->setCell(i, saved.cells[i].value->duplicate());
    }
    cells->setCell(expected, Array::doubleMatrix(0, 0));
    states.emplace_back(*b, std::move(cells));
  }
  // States are applied in the file's order. When a block throws LibraryError, every block restored
  // before it gets its snapshot back, and the error is rethrown.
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
