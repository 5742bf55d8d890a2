// Splitting and writing CSV fields with quotes.
#include "csv_fields.h"

#include <algorithm>

#include "line_source.h"

namespace tarvik::sim {

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

constexpr std::string_view kNotClosed = "a quoted field is not closed on its line";
constexpr std::string_view kTextAfterQuote = "text follows the closing quote of a quoted field";

}  // namespace

std::optional<CsvLineFault> splitCsvLine(std::string_view line, char separator, std::vector<std::string_view>& cells,
                                         std::string& unquoted) {
  cells.clear();
  unquoted.clear();
  // The quoted cells' texts are views of `unquoted`: it must not move while they are added.
  unquoted.reserve(line.size());
  std::size_t i = 0;
  while (true) {
    const std::size_t column = cells.size() + 1;
    std::size_t start = i;
    while (start < line.size() && isSpace(line[start]) && line[start] != separator) ++start;
    if (start < line.size() && line[start] == '"') {
      const std::size_t from = unquoted.size();
      std::size_t j = start + 1;
      while (true) {
        const std::size_t quote = line.find('"', j);
        if (quote == std::string_view::npos) return CsvLineFault{column, kNotClosed};
        unquoted.append(line.substr(j, quote - j));
        j = quote + 1;
        if (j >= line.size() || line[j] != '"') break;
        unquoted += '"';
        ++j;
      }
      while (j < line.size() && line[j] != separator) {
        if (!isSpace(line[j])) return CsvLineFault{column, kTextAfterQuote, line[j]};
        ++j;
      }
      cells.push_back(std::string_view(unquoted).substr(from));
      i = j;
    } else {
      // Cells are short: a loop of their own is quicker than a search call per cell.
      std::size_t end = start;
      while (end < line.size() && line[end] != separator) ++end;
      cells.push_back(trimmed(line.substr(start, end - start)));
      i = end;
    }
    if (i >= line.size()) return std::nullopt;
    ++i;  // the separator
  }
}

std::optional<std::vector<CsvField>> splitCsvFields(std::string_view line) {
  std::vector<std::string_view> cells;
  std::string unquoted;
  if (splitCsvLine(line, ',', cells, unquoted)) return std::nullopt;
  std::vector<CsvField> fields;
  for (const std::string_view cell : cells) fields.push_back({std::string(cell), fields.size() + 1});
  return fields;
}

std::string csvField(std::string_view text) {
  std::string flat;
  for (char c : text) flat += (c == '\n' || c == '\r' || c == '\t') ? ' ' : c;
  const bool quoted = flat.find_first_of(",\"") != std::string::npos ||
                      (!flat.empty() && (isSpace(flat.front()) || isSpace(flat.back())));
  if (!quoted) return flat;
  std::string field = "\"";
  for (char c : flat) {
    if (c == '"') field += '"';
    field += c;
  }
  return field + '"';
}

}  // namespace tarvik::sim
