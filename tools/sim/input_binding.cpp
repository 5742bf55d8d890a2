// Binding the input file's columns to the diagram's inputs.
#include "input_binding.h"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "header_mismatch.h"
#include "usage_error.h"

namespace tarvik::sim {

using chart::DataScope;

// Without an input file, every unwired input gets a feed with no column, so apply() sets each to
// 0.0.
InputBinding::InputBinding(const Diagram& diagram) {
  for (std::size_t b = 0; b < diagram.blockCount(); ++b) {
    const std::size_t inputs = diagram.block(b).inputCount();
    for (std::size_t port = 0; port < inputs; ++port) {
      if (!diagram.isWired(b, port)) feeds_.push_back({b, port, std::nullopt, diagram.block(b).inputType(port)});
    }
  }
}

// Binds each unwired input to the header column with the name the user writes, "N.name" in a
// diagram of several charts.
InputBinding::InputBinding(const Diagram& diagram, const InputReader& reader, IntegerCast cast)
    : columns_(reader.columns()), source_(reader.source()), cast_(cast) {
  // A map of the names keeps a wide header's binding linear in its width.
  std::unordered_map<std::string_view, std::size_t> columnOf;
  // emplace keeps the first of any duplicate column names. The later duplicates stay unused and
  // are refused below.
  for (std::size_t i = 0; i < columns_.size(); ++i) columnOf.emplace(columns_[i], i);
  std::vector<bool> used(columns_.size(), false);
  std::vector<std::string> missing;
  for (std::size_t b = 0; b < diagram.blockCount(); ++b) {
    const auto inputs = diagram.names(b, DataScope::Input);
    for (std::size_t port = 0; port < inputs.size(); ++port) {
      // A wired input takes no column. A column named for it is refused below as an input fed by a
      // wire.
      if (diagram.isWired(b, port)) continue;
      std::string name = diagram.name(b, inputs[port]);
      const auto found = columnOf.find(name);
      if (found == columnOf.end()) {
        missing.push_back(std::move(name));
        continue;
      }
      used[found->second] = true;
      feeds_.push_back({b, port, found->second, diagram.block(b).inputType(port)});
    }
  }
  // Every missing input is reported in one message before unused columns are checked.
  if (!missing.empty()) {
    throw UsageError(fmt::format("{}:{}: {}", source_, reader.headerLine(), describeMissingColumns(missing, reader)));
  }
  // Only the first unused column is reported. find tells whether it names a wired input or nothing
  // in the diagram.
  const auto unused = std::find(used.begin(), used.end(), false);
  if (unused == used.end()) return;
  const auto i = static_cast<std::size_t>(unused - used.begin());
  const auto port = diagram.find(columns_[i], DataScope::Input);
  throw UsageError(fmt::format("{}:{}: column {} ('{}') {}", source_, reader.headerLine(), i + 1, columns_[i],
                               port ? "is an input fed by a wire" : "is not an input of the diagram"));
}

// Throws at the first bound column whose value its port type refuses, giving the 1-based column,
// the value and the reason.
void InputBinding::check(std::span<const double> row, std::size_t line) const {
  for (const Feed& feed : feeds_) {
    if (!feed.column || portValue(feed.type, row[*feed.column], cast_)) continue;
    throw UsageError(fmt::format("{}:{}: column {} ('{}'): {} {}", source_, line, *feed.column + 1,
                                 columns_[*feed.column], row[*feed.column],
                                 whyPortRefuses(feed.type, row[*feed.column], cast_)));
  }
}

// Dereferences portValue without a check, so check() must have accepted this row first. Inputs
// without a column get 0.0.
void InputBinding::apply(Diagram& diagram, std::span<const double> row) const {
  for (const Feed& feed : feeds_) {
    const double value = feed.column ? *portValue(feed.type, row[*feed.column], cast_) : 0.0;
    diagram.block(feed.block).setInput(feed.port, value);
  }
}

}  // namespace tarvik::sim
