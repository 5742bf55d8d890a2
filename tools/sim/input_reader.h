// The driver's input file read a row at a time: a CSV header of input names, then one row of
// numbers per step (blank lines skipped). Every refusal names the file, the line and, for a cell,
// the column; a row is only read, and so only refused, when the run comes to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "line_source.h"

namespace tarvik::sim {

class InputReader {
 public:
  // Opens the file and reads its header.
  explicit InputReader(const std::filesystem::path& path);
  // Reads the header from `in`; `source` names it in messages.
  InputReader(std::istream& in, std::string source);

  const std::string& source() const { return source_; }
  const std::vector<std::string>& columns() const { return columns_; }

  // Reads the next row; false at the end of the file, where row() keeps the last row read.
  // Refuses a row whose cells do not match the header or a cell that is not a number.
  bool next();
  std::span<const double> row() const { return row_; }
  // The file line of the last row read.
  std::size_t line() const { return line_; }
  std::int64_t rowsRead() const { return rowsRead_; }

 private:
  void readHeader();

  std::unique_ptr<std::ifstream> file_;
  std::string source_;
  LineSource lines_;
  std::vector<std::string> columns_;
  std::vector<double> row_;
  std::size_t line_ = 0;
  std::int64_t rowsRead_ = 0;
};

// The rows of an input file after its header, counted without reading their numbers: one per
// line that is not blank. Refuses a file that cannot be opened.
std::int64_t countInputRows(const std::filesystem::path& path);

}  // namespace tarvik::sim
