// Binding the input file's columns to the diagram's inputs.
#include "input_binding.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "usage_error.h"

namespace tarvik::sim {

using chart::DataScope;
using chart::SignalType;

namespace {

bool fits(SignalType type, double value) {
  switch (type) {
    case SignalType::UInt16: return value >= 0.0 && value <= 65535.0 && value == std::floor(value);
    case SignalType::Boolean: return value == 0.0 || value == 1.0;
    case SignalType::Double: break;
  }
  return true;
}

}  // namespace

InputBinding::InputBinding(const Diagram& diagram) {
  for (std::size_t b = 0; b < diagram.blockCount(); ++b) {
    const std::size_t inputs = diagram.block(b).inputCount();
    for (std::size_t port = 0; port < inputs; ++port) {
      if (!diagram.isWired(b, port)) feeds_.push_back({b, port, std::nullopt, diagram.block(b).inputType(port)});
    }
  }
}

InputBinding::InputBinding(const Diagram& diagram, std::span<const std::string> columns, std::string source)
    : columns_(columns.begin(), columns.end()), source_(std::move(source)) {
  std::set<std::size_t> used;
  for (std::size_t b = 0; b < diagram.blockCount(); ++b) {
    const auto inputs = diagram.names(b, DataScope::Input);
    for (std::size_t port = 0; port < inputs.size(); ++port) {
      if (diagram.isWired(b, port)) continue;
      const std::string column = diagram.name(b, inputs[port]);
      const auto found = std::find(columns_.begin(), columns_.end(), column);
      if (found == columns_.end()) throw UsageError(fmt::format("{}:1: no column for the input '{}'", source_, column));
      const auto index = static_cast<std::size_t>(found - columns_.begin());
      used.insert(index);
      feeds_.push_back({b, port, index, diagram.block(b).inputType(port)});
    }
  }
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (used.count(i)) continue;
    const auto port = diagram.find(columns_[i], DataScope::Input);
    throw UsageError(fmt::format("{}:1: column {} ('{}') {}", source_, i + 1, columns_[i],
                                 port ? "is an input fed by a wire" : "is not an input of the diagram"));
  }
}

void InputBinding::check(std::span<const double> row, std::size_t line) const {
  for (const Feed& feed : feeds_) {
    if (!feed.column || fits(feed.type, row[*feed.column])) continue;
    const bool word = feed.type == SignalType::UInt16;
    throw UsageError(fmt::format("{}:{}: column {} ('{}'): {} is not a {} value ({})", source_, line, *feed.column + 1,
                                 columns_[*feed.column], row[*feed.column], word ? "uint16" : "boolean",
                                 word ? "a whole number from 0 to 65535" : "0 or 1"));
  }
}

void InputBinding::apply(Diagram& diagram, std::span<const double> row) const {
  for (const Feed& feed : feeds_) diagram.block(feed.block).setInput(feed.port, feed.column ? row[*feed.column] : 0.0);
}

}  // namespace tarvik::sim
