// The lines of an input CSV that hold its header and its rows, as spreadsheets and loggers write
// them: the UTF-8 byte order mark that some put before the first line is skipped, and blank lines
// and comment lines (whose first character other than a space is '#') are passed over wherever
// they are. Line numbers count every line of the file, comments and blank lines included, so that
// a message names the line an editor shows.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "line_source.h"

namespace tarvik::sim {

class InputLines {
 public:
  // `source` names the file in messages.
  InputLines(std::istream& in, std::string source);

  // The next line with a header or a row, without its end, valid until the next call; none at
  // the end of the file. Throws UsageError for a file that is not UTF-8 text (UTF-16 is named).
  std::optional<std::string_view> next();
  // The number of the line next() gave last, from 1.
  std::size_t lineNumber() const { return lines_.lineNumber(); }
  // The stream failed other than by ending.
  bool failed() const { return lines_.failed(); }

 private:
  LineSource lines_;
  std::string source_;
};

}  // namespace tarvik::sim
