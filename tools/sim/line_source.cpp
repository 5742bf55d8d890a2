// Reading a stream line by line through a block buffer.
#include "line_source.h"

#include <algorithm>
#include <cstring>

namespace tarvik::sim {

namespace {

constexpr std::size_t kBlock = 1 << 20;

}  // namespace

bool isBlank(std::string_view line) { return std::all_of(line.begin(), line.end(), isSpace); }

LineSource::LineSource(std::istream& in) : in_(in), buffer_(kBlock) {}

// Moves the unread bytes to the front, makes room for a block and reads it; false when the
// stream had nothing more.
bool LineSource::refill() {
  if (ended_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (buffer_.size() - end_ < kBlock / 2) buffer_.resize(std::max(buffer_.size() * 2, end_ + kBlock));
  in_.read(buffer_.data() + end_, static_cast<std::streamsize>(buffer_.size() - end_));
  const auto got = static_cast<std::size_t>(in_.gcount());
  end_ += got;
  if (!in_) ended_ = true;
  return got > 0;
}

std::optional<std::string_view> LineSource::next() {
  std::size_t searched = begin_;
  while (true) {
    const void* found = std::memchr(buffer_.data() + searched, '\n', end_ - searched);
    if (found) {
      const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - buffer_.data());
      std::string_view line(buffer_.data() + begin_, at - begin_);
      begin_ = at + 1;
      ++lineNumber_;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      return line;
    }
    const std::size_t pending = end_ - begin_;
    if (!refill()) break;
    searched = begin_ + pending;
  }
  if (begin_ == end_) return std::nullopt;
  // A last line without its end.
  std::string_view line(buffer_.data() + begin_, end_ - begin_);
  begin_ = end_;
  ++lineNumber_;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace tarvik::sim
