// The fields of one CSV line as RFC 4180 has them and as spreadsheets and loggers write them: a
// field may be quoted ("..."), with a doubled quote for a quote inside, so that a matrix written
// with commas, a file name with a comma or a name a spreadsheet quoted stays one field. A quoted
// field ends on its line: the files read here hold no line break within a field.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::sim {

struct CsvField {
  std::string text;    // unquoted, spaces around it trimmed
  std::size_t column;  // from 1, for messages
};

// Why the fields of a line cannot be read, and in which column (from 1).
struct CsvLineFault {
  std::size_t column;
  std::string_view why;
  char following = '\0';  // the first character of the text after a closing quote
};

// Splits `line` at `separator` into `cells`, which it clears first. An unquoted cell is a view of
// the line with the spaces around it trimmed; a quoted one is a view of its text, its doubled
// quotes made single, in `unquoted`, which each call overwrites. Nothing is allocated once
// `cells` and `unquoted` have grown to the width of the lines read.
std::optional<CsvLineFault> splitCsvLine(std::string_view line, char separator, std::vector<std::string_view>& cells,
                                         std::string& unquoted);

// The fields of a comma-separated line; nothing when a quoted field is not closed at the end of
// the line or has text after its closing quote.
std::optional<std::vector<CsvField>> splitCsvFields(std::string_view line);

// The text as one field on one line: line breaks and tabs become spaces, and the field is quoted
// when it holds a comma, a quote or spaces at its ends.
std::string csvField(std::string_view text);

}  // namespace tarvik::sim
