// Time-ordered release of trace lines.
#include "ordered_lines.h"

#include <utility>

namespace tarvik::board {

void OrderedLines::add(Nanoseconds at, std::string line) {
  // A multimap inserts after the existing equal keys, which keeps same-time lines in order.
  pending_.emplace(at, std::move(line));
}

void OrderedLines::releaseUpTo(Nanoseconds horizon) {
  auto it = pending_.begin();
  for (; it != pending_.end() && it->first <= horizon; ++it) {
    out_ << it->second;
  }
  pending_.erase(pending_.begin(), it);
}

void OrderedLines::releaseAll() { releaseUpTo(kNever); }

}  // namespace tarvik::board
