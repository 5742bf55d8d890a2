// The lines of a text stream, one at a time, read in large blocks into a buffer of its own that
// only grows for a line longer than it: what a long file costs in memory does not grow with it.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvik::sim {

class LineSource {
 public:
  explicit LineSource(std::istream& in);

  // The next line without its end ("\n" or "\r\n"), valid until the next call; none at the end.
  std::optional<std::string_view> next();
  // The number of the line next() gave last, from 1.
  std::size_t lineNumber() const { return lineNumber_; }
  // The stream failed other than by ending.
  bool failed() const { return in_.bad(); }

 private:
  bool refill();

  std::istream& in_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // the unread bytes are buffer_[begin_, end_)
  std::size_t end_ = 0;
  bool ended_ = false;
  std::size_t lineNumber_ = 0;
};

// White space as the C locale has it: around cells, and all that a blank line holds.
inline bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Whether a line holds nothing but white space (such lines are skipped, not rows).
bool isBlank(std::string_view line);

}  // namespace tarvik::sim
