// The diagram's inputs fed from outside (by --in, or held at 0 without it) as columns of the run:
// named as the input file's header names them, and valued as the blocks hold them once a row is
// applied, so that a column shows what the chart was given (a cell converted by --cast shows its
// converted value). An input fed by a wire has no column: its value is its source's output column.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "diagram.h"

namespace tarvik::sim {

class InputColumns {
 public:
  explicit InputColumns(const Diagram& diagram);

  // In the blocks' order, each block's inputs in port order.
  const std::vector<std::string>& names() const { return names_; }
  // Each input's value as its block holds it, into values[0] onwards (names().size() of them).
  void read(Diagram& diagram, std::span<double> values) const;

 private:
  std::vector<Port> ports_;
  std::vector<std::string> names_;
};

}  // namespace tarvik::sim
