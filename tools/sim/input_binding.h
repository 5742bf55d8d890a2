// Which column of the input file feeds each unwired input of a diagram, checked against the file's
// header, and each row's cells checked against the type of the port they feed, and converted as
// --cast asks.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "diagram.h"
#include "hosting/block.h"
#include "input_reader.h"
#include "integer_cast.h"

namespace tarvik::sim {

class InputBinding {
 public:
  // Without an input file: every unwired input is held at 0.
  explicit InputBinding(const Diagram& diagram);
  // Binds the columns of the header `reader` has read. Refuses, naming the file and the header's
  // line, a header that lacks a column for some unwired inputs (naming them all, with the column
  // that comes closest to each: 'Debit' for debit), and a column that feeds no unwired input.
  InputBinding(const Diagram& diagram, const InputReader& reader, IntegerCast cast);

  // Refuses, naming the file, line and column, a cell that a uint16 or boolean port would change
  // (rounded or wrapped) rather than hold, unless the cast converts it.
  void check(std::span<const double> row, std::size_t line) const;
  // Sets every unwired input from a checked row (or to 0 when there is no input file).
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
  IntegerCast cast_;
};

}  // namespace tarvik::sim
