// The driver's input file read a row at a time: a CSV header of input names, then one row of
// numbers per step, read as spreadsheets and loggers write them (see input_lines.h for the lines
// passed over, csv_fields.h for quoted fields, csv_separator.h for the separator and decimal
// commas). Every refusal names the file, the line and, for a cell, the column; a row is only read,
// and so only refused, when the run comes to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "input_lines.h"

namespace tarvik::sim {

class InputReader {
 public:
  // Opens the file and reads its header. Without a separator, the header line's is taken.
  explicit InputReader(const std::filesystem::path& path, std::optional<char> separator = std::nullopt);
  // Reads the header from `in`; `source` names it in messages.
  InputReader(std::istream& in, std::string source, std::optional<char> separator = std::nullopt);

  const std::string& source() const { return source_; }
  const std::vector<std::string>& columns() const { return columns_; }
  // The file line of the header.
  std::size_t headerLine() const { return headerLine_; }
  char separator() const { return separator_; }
  // Whether the separator was recognised from the header rather than given.
  bool separatorRecognised() const { return separatorRecognised_; }

  // Reads the next row; false at the end of the file, where row() keeps the last row read.
  // Refuses a row whose cells do not match the header or a cell that is not a number.
  bool next();
  std::span<const double> row() const { return row_; }
  // The file line of the last row read.
  std::size_t line() const { return line_; }
  std::int64_t rowsRead() const { return rowsRead_; }

 private:
  void readHeader(std::optional<char> separator);
  // Splits the line into cells_, refusing a quoted field that is not well formed.
  void split(std::string_view line, std::size_t lineNumber);
  std::string whyNotANumber(std::string_view cell) const;

  std::unique_ptr<std::ifstream> file_;
  std::string source_;
  InputLines lines_;
  char separator_ = ',';
  bool separatorRecognised_ = false;
  std::vector<std::string> columns_;
  std::size_t headerLine_ = 0;
  std::vector<std::string_view> cells_;
  std::string unquoted_;
  std::vector<double> row_;
  std::size_t line_ = 0;
  std::int64_t rowsRead_ = 0;
};

// The rows of an input file after its header, counted without reading their numbers: one per
// line that is neither blank nor a comment. Refuses a file that cannot be opened.
std::int64_t countInputRows(const std::filesystem::path& path);

}  // namespace tarvik::sim
