// Trace lines held back until no earlier line can still come, so the trace reads in time order
// even though some lines (a settled screen, a serial line) are only known after the fact and
// carry the time at which they started.
#pragma once

#include <map>
#include <ostream>
#include <string>

#include "core/virtual_time.h"

namespace tarvik::board {

class OrderedLines {
 public:
  explicit OrderedLines(std::ostream& out) : out_(out) {}

  // Lines with equal stamps keep the order in which they were added.
  void add(Nanoseconds at, std::string line);
  // Writes every line stamped at or before `horizon`: the caller promises none will come earlier.
  void releaseUpTo(Nanoseconds horizon);
  void releaseAll();

 private:
  std::ostream& out_;
  std::multimap<Nanoseconds, std::string> pending_;
};

}  // namespace tarvik::board
