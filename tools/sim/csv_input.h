// The driver's input file: a CSV header of input names, then one row of numbers per step.
#pragma once

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "number_text.h"

namespace tarvik::sim {

struct InputTable {
  std::vector<std::string> columns;
  std::vector<std::vector<double>> rows;
  std::vector<std::size_t> lines;   // the file line of each row
  std::string source;   // file name, for errors about columns

  std::optional<std::size_t> column(std::string_view name) const;
};

InputTable readInputTable(std::istream& in, const std::string& source);
InputTable readInputFile(const std::filesystem::path& path);

}  // namespace tarvik::sim
