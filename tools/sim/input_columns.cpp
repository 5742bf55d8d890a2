// Reading the diagram's outside inputs as columns.
#include "input_columns.h"

#include "hosting/signal_access.h"

namespace tarvik::sim {

// The block's input names, in port order, so port indexes into both the names and the block's
// inputs.
InputColumns::InputColumns(const Diagram& diagram) {
  for (std::size_t b = 0; b < diagram.blockCount(); ++b) {
    const auto inputs = diagram.names(b, chart::DataScope::Input);
    for (std::size_t port = 0; port < inputs.size(); ++port) {
      // A wired input has no column, so ports_ and names_ stay parallel and hold only the unwired
      // inputs.
      if (diagram.isWired(b, port)) continue;
      ports_.push_back({b, port});
      names_.push_back(diagram.name(b, inputs[port]));
    }
  }
}

void InputColumns::read(Diagram& diagram, std::span<double> values) const {
  for (std::size_t i = 0; i < ports_.size(); ++i) {
    // values needs at least ports_.size() entries.
    values[i] = chart::readSignal(diagram.block(ports_[i].block).block().inputs.at(ports_[i].port));
  }
}

}  // namespace tarvik::sim
