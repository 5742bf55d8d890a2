// Which column of the input file feeds each unwired input of a diagram, checked against the file's
// header, and each row's cells checked against the type of the port they feed.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "diagram.h"
#include "hosting/block.h"

namespace tarvik::sim {

class InputBinding {
 public:
  // Without an input file: every unwired input is held at 0.
  explicit InputBinding(const Diagram& diagram);
  // `columns` is the header of the file `source`. Refuses, naming the file's line 1, an unwired
  // input without a column and a column that feeds no unwired input.
  InputBinding(const Diagram& diagram, std::span<const std::string> columns, std::string source);

  // Refuses, naming the file, line and column, a cell that a uint16 or boolean port would change
  // (rounded or wrapped) rather than hold.
  void check(std::span<const double> row, std::size_t line) const;
  // Sets every unwired input from the row (or to 0 when there is no input file).
  void apply(Diagram& diagram, std::span<const double> row) const;

 private:
  struct Feed {
    std::size_t block;
    std::size_t port;
    std::optional<std::size_t> column;
    chart::SignalType type;
  };

  std::vector<Feed> feeds_;
  std::vector<std::string> columns_;
  std::string source_;
};

}  // namespace tarvik::sim
