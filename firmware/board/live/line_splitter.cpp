// Splitting a stream into lines.
#include "line_splitter.h"

#include <utility>

namespace tarvik::board::live {

LineSplitter::LineSplitter(std::function<void(std::string_view)> line) : line_(std::move(line)) {}

// No put area is ever set, so each character written one at a time lands here; eof writes nothing
// and still reports success.
LineSplitter::int_type LineSplitter::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    const char ch = traits_type::to_char_type(c);
    take({&ch, 1});
  }
  return traits_type::not_eof(c);
}

std::streamsize LineSplitter::xsputn(const char* s, std::streamsize n) {
  take({s, static_cast<std::size_t>(n)});
  return n;
}

// A line may span several writes: text after the last line feed waits in pending_ until a later
// write ends it, and two line feeds in a row hand on an empty line.
void LineSplitter::take(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      pending_ += text;
      return;
    }
    pending_ += text.substr(0, end);
    text.remove_prefix(end + 1);
    line_(pending_);
    pending_.clear();
  }
}

}  // namespace tarvik::board::live
