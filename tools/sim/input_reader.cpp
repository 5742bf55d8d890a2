// Reading the driver's input CSV a row at a time.
#include "input_reader.h"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "number_text.h"
#include "usage_error.h"

namespace tarvik::sim {

namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// The cell that starts at `start`, and where the next one starts (past the end for the last).
std::string_view cellAt(std::string_view line, std::size_t& start) {
  const std::size_t comma = std::min(line.find(',', start), line.size());
  const std::string_view cell = trim(line.substr(start, comma - start));
  start = comma + 1;
  return cell;
}

std::unique_ptr<std::ifstream> openInput(const std::filesystem::path& path) {
  auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!*file) throw UsageError(fmt::format("{}: cannot open the input file", path.string()));
  return file;
}

}  // namespace

InputReader::InputReader(const std::filesystem::path& path)
    : file_(openInput(path)), source_(path.string()), lines_(*file_) {
  readHeader();
}

InputReader::InputReader(std::istream& in, std::string source) : source_(std::move(source)), lines_(in) {
  readHeader();
}

void InputReader::readHeader() {
  std::optional<std::string_view> line;
  while ((line = lines_.next()) && isBlank(*line)) {
  }
  if (!line) {
    if (lines_.failed()) throw UsageError(fmt::format("{}: the input file could not be read", source_));
    throw UsageError(fmt::format("{}: no header line", source_));
  }
  const std::size_t lineNumber = lines_.lineNumber();
  for (std::size_t start = 0; start <= line->size();) columns_.emplace_back(cellAt(*line, start));
  // A map of the names so far keeps a wide header's check linear in its width.
  std::unordered_map<std::string_view, std::size_t> seen;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i].empty())
      throw UsageError(fmt::format("{}:{}: column {} of the header has no name", source_, lineNumber, i + 1));
    const auto [earlier, isNew] = seen.emplace(columns_[i], i);
    if (!isNew) {
      throw UsageError(fmt::format("{}:{}: column {} ('{}') appears twice in the header (also column {})", source_,
                                   lineNumber, i + 1, columns_[i], earlier->second + 1));
    }
  }
  row_.assign(columns_.size(), 0.0);
}

bool InputReader::next() {
  std::optional<std::string_view> line;
  while ((line = lines_.next()) && isBlank(*line)) {
  }
  if (!line) {
    if (lines_.failed())
      throw UsageError(fmt::format("{}: the input file could not be read after line {}", source_, line_));
    return false;
  }
  const std::size_t lineNumber = lines_.lineNumber();
  const auto cells = static_cast<std::size_t>(std::count(line->begin(), line->end(), ',')) + 1;
  if (cells != columns_.size()) {
    throw UsageError(
        fmt::format("{}:{}: {} cells where the header has {} columns", source_, lineNumber, cells, columns_.size()));
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < cells; ++i) {
    const std::string_view cell = cellAt(*line, start);
    const auto number = parseNumber(cell);
    if (!number) {
      throw UsageError(
          fmt::format("{}:{}: column {} ('{}'): '{}' is not a number", source_, lineNumber, i + 1, columns_[i], cell));
    }
    row_[i] = *number;
  }
  line_ = lineNumber;
  ++rowsRead_;
  return true;
}

std::int64_t countInputRows(const std::filesystem::path& path) {
  const auto file = openInput(path);
  LineSource lines(*file);
  std::int64_t nonBlank = 0;
  while (const auto line = lines.next()) nonBlank += isBlank(*line) ? 0 : 1;
  if (lines.failed()) throw UsageError(fmt::format("{}: the input file could not be read", path.string()));
  return std::max<std::int64_t>(nonBlank - 1, 0);
}

}  // namespace tarvik::sim
