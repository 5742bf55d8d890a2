// Reading the driver's input CSV; every refusal names the file, line and column.
#include "csv_input.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>

#include "usage_error.h"

namespace tarvik::sim {

namespace {

// Strips leading and trailing whitespace as `isspace` judges it. The cast to unsigned char keeps
// bytes above 127 out of the negative range that `isspace` does not accept. A text of spaces only
// becomes empty, which is how `readInputTable` skips blank lines.
std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// Cuts at every comma and trims each piece, so n commas give n + 1 cells: "1,,2" gives "1", "" and
// "2". The views point into `line`, which must outlive them.
std::vector<std::string_view> split(std::string_view line) {
  std::vector<std::string_view> cells;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = line.find(',', start);
    cells.push_back(trim(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
    if (comma == std::string_view::npos) return cells;
    start = comma + 1;
  }
}

}  // namespace

// The position, from 0, of the column with exactly this name, or none when no column has it.
std::optional<std::size_t> InputTable::column(std::string_view name) const {
  const auto found = std::find(columns.begin(), columns.end(), name);
  if (found == columns.end()) return std::nullopt;
  return static_cast<std::size_t>(found - columns.begin());
}

// The first non-blank line is the header. Every later non-blank line must have as many cells as
// the header, each one a number. Each row is pushed into `rows` and its file line into `lines`
// together, so `lines[i]` is the line of `rows[i]`.
InputTable readInputTable(std::istream& in, const std::string& source) {
  InputTable table;
  table.source = source;
  std::string line;
  std::size_t lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    // Drops the carriage return of a CRLF line, so that the last cell does not end in "\r".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (trim(line).empty()) continue;
    const auto cells = split(line);
    if (table.columns.empty()) {
      // A set of the names so far keeps a wide header's check linear in its width.
      std::unordered_map<std::string_view, std::size_t> seen;
      for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].empty()) throw UsageError(fmt::format("{}:{}: column {} of the header has no name", source, lineNumber, i + 1));
        // `emplace` keeps the first column of a name, so a duplicate's message points back to
        // where the name first appeared.
        const auto [earlier, isNew] = seen.emplace(cells[i], i);
        if (!isNew) {
          throw UsageError(fmt::format("{}:{}: column {} ('{}') appears twice in the header (also column {})", source,
                                       lineNumber, i + 1, cells[i], earlier->second + 1));
        }
      }
      // Copies the names into owned strings, because the views die when the next `getline`
      // overwrites `line`.
      table.columns.assign(cells.begin(), cells.end());
      continue;
    }
    if (cells.size() != table.columns.size()) {
      throw UsageError(fmt::format("{}:{}: {} cells where the header has {} columns", source, lineNumber, cells.size(),
                                   table.columns.size()));
    }
    std::vector<double> row;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const auto number = parseNumber(cells[i]);
      if (!number) {
        throw UsageError(fmt::format("{}:{}: column {} ('{}'): '{}' is not a number", source, lineNumber, i + 1,
                                     table.columns[i], cells[i]));
      }
      row.push_back(*number);
    }
    table.rows.push_back(std::move(row));
    table.lines.push_back(lineNumber);
  }
  // Only input with no non-blank line is refused here. A header followed by no rows gives a table
  // with columns and no rows.
  if (table.columns.empty()) throw UsageError(fmt::format("{}: no header line", source));
  return table;
}

InputTable readInputFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw UsageError(fmt::format("{}: cannot open the input file", path.string()));
  return readInputTable(in, path.string());
}

}  // namespace tarvik::sim
