// The fields of one CSV line as a sweep reads and writes them: a field may be quoted ("..."), with
// a doubled quote for a quote inside, so that a matrix written with commas or a file name with a
// comma stays one field.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::sim {

struct CsvField {
  std::string text;    // unquoted, spaces around it trimmed
  std::size_t column;  // from 1, for messages
};

// The fields of a line; nothing when a quoted field is not closed at the end of the line.
std::optional<std::vector<CsvField>> splitCsvFields(std::string_view line);

// The text as one field on one line: line breaks and tabs become spaces, and the field is quoted
// when it holds a comma, a quote or spaces at its ends.
std::string csvField(std::string_view text);

}  // namespace tarvik::sim
