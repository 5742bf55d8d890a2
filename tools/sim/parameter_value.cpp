// Reading a dialog parameter's value.
#include "parameter_value.h"

#include <vector>

#include <fmt/format.h>

#include "number_text.h"
#include "usage_error.h"

namespace tarvik::sim {

using chart::Array;

Array::Ptr parseParameterValue(const std::string& text) {
  // Any text not starting with '[' must be a single number; empty text goes to parseNumber too,
  // which refuses it.
  if (text.empty() || text.front() != '[') {
    const auto number = parseNumber(text);
    if (!number) throw UsageError(fmt::format("'{}' is not a number or a matrix [a b; c d]", text));
    return Array::doubleScalar(*number);
  }
  if (text.back() != ']') throw UsageError(fmt::format("'{}': a matrix ends with ]", text));
  // The matrix starts with one empty row, so the first number has a row to go into.
  std::vector<std::vector<double>> rows(1);
  std::string body = text.substr(1, text.size() - 2);
  std::string word;
  // Separators in a row give empty words, which are skipped, so "[1,, 2]" reads as [1 2].
  auto flush = [&] {
    if (word.empty()) return;
    const auto number = parseNumber(word);
    if (!number) throw UsageError(fmt::format("'{}' in '{}' is not a number", word, text));
    rows.back().push_back(*number);
    word.clear();
  };
  for (char c : body) {
    if (c == ' ' || c == ',') flush();
    else if (c == ';') {
      flush();
      rows.emplace_back();
    } else word += c;
  }
  flush();
  // "[]" or "[ ]" yields a 0-by-0 matrix rather than one row with no numbers.
  if (rows.size() == 1 && rows[0].empty()) return Array::doubleMatrix(0, 0);
  for (const auto& row : rows) {
    if (row.size() != rows[0].size()) throw UsageError(fmt::format("'{}': rows of different lengths", text));
  }
  auto matrix = Array::doubleMatrix(rows.size(), rows[0].size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // Numbers are stored column by column: element (r, c) goes to c * rows + r, so [1 2; 3 4] is
    // stored as 1, 3, 2, 4.
    for (std::size_t c = 0; c < rows[r].size(); ++c) matrix->setNumberAt(c * rows.size() + r, rows[r][c]);
  }
  return matrix;
}

std::string parameterText(const Array& value) {
  std::string text;
  // Any value of one element is written bare, so "[5]" reads back as the scalar 5.
  if (value.numel() == 1) {
    appendNumber(text, value.numberAt(0));
    return text;
  }
  text += '[';
  for (std::size_t r = 0; r < value.rows(); ++r) {
    if (r > 0) text += "; ";
    for (std::size_t c = 0; c < value.cols(); ++c) {
      if (c > 0) text += ' ';
      // The same column-major index as parseParameterValue uses, so rows are written in the order
      // they were read.
      appendNumber(text, value.numberAt(c * value.rows() + r));
    }
  }
  return text + ']';
}

}  // namespace tarvik::sim
