// Reading the driver's input CSV a row at a time.
#include "input_reader.h"

#include <algorithm>
#include <unordered_map>

#include <fmt/format.h>

#include "csv_fields.h"
#include "csv_separator.h"
#include "number_text.h"
#include "usage_error.h"

namespace tarvik::sim {

namespace {

std::unique_ptr<std::ifstream> openInput(const std::filesystem::path& path) {
  // Binary mode keeps every byte as the file holds it, line ends and leading marks included, for
  // InputLines to handle.
  auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!*file) throw UsageError(fmt::format("{}: cannot open the input file", path.string()));
  return file;
}

}  // namespace

InputReader::InputReader(const std::filesystem::path& path, std::optional<char> separator)
    : file_(openInput(path)), source_(path.string()), lines_(*file_, source_) {
  readHeader(separator);
}

InputReader::InputReader(std::istream& in, std::string source, std::optional<char> separator)
    : source_(std::move(source)), lines_(in, source_) {
  readHeader(separator);
}

void InputReader::split(std::string_view line, std::size_t lineNumber) {
  const auto fault = splitCsvLine(line, separator_, cells_, unquoted_);
  if (!fault) return;
  // A quoted name followed by another separator: the file is not separated as the run was told.
  const bool otherSeparator = fault->following != separator_ && isSeparator(fault->following);
  throw UsageError(fmt::format("{}:{}: column {}: {}{}", source_, lineNumber, fault->column, fault->why,
                               otherSeparator ? fmt::format(" ({} follows it: {})", separatorName(fault->following),
                                                            separatorAdvice(fault->following))
                                              : std::string()));
}

void InputReader::readHeader(std::optional<char> separator) {
  const auto line = lines_.next();
  if (!line) {
    if (lines_.failed()) throw UsageError(fmt::format("{}: the input file could not be read", source_));
    throw UsageError(fmt::format("{}: no header line", source_));
  }
  headerLine_ = lines_.lineNumber();
  // The separator counts as recognised only when none was given. next() relies on this before
  // suggesting --separator for a one-column file.
  separatorRecognised_ = !separator;
  separator_ = separator ? *separator : recogniseSeparator(*line, source_, headerLine_);
  split(*line, headerLine_);
  // cells_ holds views that the next split reuses, so the names are copied into owned strings.
  columns_.assign(cells_.begin(), cells_.end());
  // A map of the names so far keeps a wide header's check linear in its width.
  std::unordered_map<std::string_view, std::size_t> seen;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i].empty())
      throw UsageError(fmt::format("{}:{}: column {} of the header has no name", source_, headerLine_, i + 1));
    // emplace keeps the first index of a name. For "a,b,a", the message names column 3 and column
    // 1.
    const auto [earlier, isNew] = seen.emplace(columns_[i], i);
    if (!isNew) {
      throw UsageError(fmt::format("{}:{}: column {} ('{}') appears twice in the header (also column {})", source_,
                                   headerLine_, i + 1, columns_[i], earlier->second + 1));
    }
  }
  // row_ matches the header's width, so row() gives zeros before any row is read.
  row_.assign(columns_.size(), 0.0);
}

std::string InputReader::whyNotANumber(std::string_view cell) const {
  // Only under ';' is a comma a decimal mark, so a cell such as "1.000,5" that holds both marks
  // gets the thousands-separator note.
  if (readsDecimalCommas(separator_) && cell.find(',') != std::string_view::npos && cell.find('.') != cell.npos)
    return " (a number holds one decimal mark, a comma or a point: thousands separators are not read)";
  if (!readsDecimalCommas(separator_) && cell.find(',') != std::string_view::npos)
    return " (decimal commas are read in a file separated by ';' only)";
  return "";
}

bool InputReader::next() {
  const auto line = lines_.next();
  if (!line) {
    if (lines_.failed())
      throw UsageError(fmt::format("{}: the input file could not be read after line {}", source_, line_));
    return false;
  }
  const std::size_t lineNumber = lines_.lineNumber();
  split(*line, lineNumber);
  if (cells_.size() != columns_.size()) {
    // One column says nothing of the separator: a file of decimal commas needs it named.
    const bool oneColumn = columns_.size() == 1 && separatorRecognised_ && separator_ == ',';
    throw UsageError(fmt::format("{}:{}: {} cells where the header has {} columns{}", source_, lineNumber,
                                 cells_.size(), columns_.size(),
                                 oneColumn ? " (if its decimal mark is the comma, give --separator ';')" : ""));
  }
  const bool decimalCommas = readsDecimalCommas(separator_);
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    const std::string_view cell = cells_[i];
    // Under ';', "12,5" reads as 12.5. Under ',' or a tab, only the point is a decimal mark.
    const auto number = decimalCommas ? parseDecimalCommaNumber(cell) : parseNumber(cell);
    if (!number) {
      throw UsageError(fmt::format("{}:{}: column {} ('{}'): '{}' is not a number{}", source_, lineNumber, i + 1,
                                   columns_[i], cell, whyNotANumber(cell)));
    }
    row_[i] = *number;
  }
  // line_ and rowsRead_ change only once the whole row has been read. After a refusal they still
  // describe the last good row, which the message for a failed read relies on.
  line_ = lineNumber;
  ++rowsRead_;
  return true;
}

std::int64_t countInputRows(const std::filesystem::path& path) {
  const auto file = openInput(path);
  InputLines lines(*file, path.string());
  std::int64_t lineCount = 0;
  while (lines.next()) ++lineCount;
  if (lines.failed()) throw UsageError(fmt::format("{}: the input file could not be read", path.string()));
  // One of the counted lines is the header, so it is taken away. A file with no lines at all gives
  // 0 rather than -1.
  return std::max<std::int64_t>(lineCount - 1, 0);
}

}  // namespace tarvik::sim
