// Saved state of a chart block: the raw cell column, the saved-state info with its decoded
// descriptor, and the get and set operations through the host's conversions.
#include <fmt/format.h>

#include "block_library.h"
#include "chart_block.h"
#include "chart_error.h"
#include "chart_runtime.h"
#include "host_calls.h"

namespace tarvik::chart {

namespace {

// Joins decoded chunks into one 1xN array with the fields of the first chunk.
Array::Ptr joinChunks(std::vector<Array::Ptr> chunks) {
  std::size_t total = 0;
  for (const auto& chunk : chunks) total += chunk->numel();
  const std::vector<std::string> fields = chunks.empty() ? std::vector<std::string>{} : chunks.front()->fieldNames();
  auto joined = Array::structMatrix(1, total, fields);
  std::size_t element = 0;
  for (const auto& chunk : chunks) {
    for (std::size_t i = 0; i < chunk->numel(); ++i, ++element) {
      for (const auto& field : fields) {
        const Array* value = chunk->field(i, field);
        joined->setField(element, field, value ? value->duplicate() : Array::doubleMatrix(0, 0));
      }
    }
  }
  return joined;
}

Array::Ptr checksumRow(const Checksum& checksum) {
  auto row = Array::doubleMatrix(1, 4);
  for (std::size_t i = 0; i < 4; ++i) row->setNumberAt(i, static_cast<double>(checksum[i]));
  return row;
}

}  // namespace

Array::Ptr ChartBlock::savedStateInfo() {
  std::vector<Array::Ptr> decoded;
  const auto command = Array::string("mxDecode");
  for (const auto& chunk : definition_.descriptorChunks) {
    const auto text = Array::string(chunk);
    auto outputs = callHostOrRaise(host(), "sf", 1, {command.get(), text.get()});
    if (!outputs[0] || !outputs[0]->isClass(ArrayClass::Struct)) {
      raise("Chart Internal Error: \nError decoding the state-variable descriptor.\n");
    }
    decoded.push_back(std::move(outputs[0]));
  }
  auto info = Array::structMatrix(1, 1, {"chartChecksum", "varInfo"});
  info->setField(0, "chartChecksum", checksumRow(definition_.checksum));
  info->setField(0, "varInfo", joinChunks(std::move(decoded)));
  return info;
}

Array::Ptr ChartBlock::getSavedState() {
  auto raw = Array::cellColumn(definition_.savedState.size());
  for (std::size_t entry = 0; entry < definition_.savedState.size(); ++entry) {
    raw->setCell(entry, Array::scalar(definition_.savedState[entry].cellClass, savedValue(entry)));
  }
  auto info = savedStateInfo();
  const auto command = Array::string("chart_simctx_raw2high");
  const auto handle = Array::doubleScalar(block_.handle);
  std::vector<Array::Ptr> outputs(1);
  const Array* inputs[] = {command.get(), handle.get(), raw.get(), info.get()};
  if (!host().call("sfprivate", 1, outputs.data(), 4, inputs) || !outputs[0]) {
    raise("Chart Internal Error: \nError calling 'chart_simctx_raw2high'.\n");
  }
  return std::move(outputs[0]);
}

void ChartBlock::setSavedState(const Array& value) {
  auto info = savedStateInfo();
  const auto command = Array::string("chart_simctx_high2raw");
  const auto handle = Array::doubleScalar(block_.handle);
  const auto given = value.duplicate();
  std::vector<Array::Ptr> outputs(1);
  const Array* inputs[] = {command.get(), handle.get(), given.get(), info.get()};
  if (!host().call("sfprivate", 1, outputs.data(), 4, inputs) || !outputs[0]) {
    raise("Chart Internal Error: \nError calling 'chart_simctx_high2raw'.\n");
  }
  const auto raw = outputs[0]->duplicate();
  const auto& entries = definition_.savedState;
  if (!raw->isClass(ArrayClass::Cell) || raw->numel() < entries.size()) {
    raiseFormatted("The saved state of chart {} must be a cell column of at least {} cells; it was given a {}.",
                   definition_.number, entries.size(), raw->describe());
  }
  // Every cell is checked before any is written, so that a refused one leaves the block as it was.
  std::vector<double> values;
  values.reserve(entries.size());
  for (std::size_t entry = 0; entry < entries.size(); ++entry) {
    try {
      values.push_back(importScalar(raw->cell(entry), entries[entry].descriptor.name, entries[entry].cellClass));
    } catch (const ChartError& refused) {
      raiseFormatted("Saved state entry {} ('{}'): {}", entry + 1, entries[entry].descriptor.name, refused.what());
    }
  }
  for (std::size_t entry = 0; entry < entries.size(); ++entry) restoreValue(entry, values[entry]);
  const Array* sideEffects = raw->cell(entries.size());
  sideEffectsInfo_ = sideEffects ? sideEffects->duplicate() : Array::doubleMatrix(0, 0);
  pendingRestore_ = 1;
  redrawAfterRestore();
}

}  // namespace tarvik::chart
