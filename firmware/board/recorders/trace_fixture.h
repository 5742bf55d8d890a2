// A trace writer on a bare clock, with an LCD screen the test sets by hand and helpers to pick
// the trace's lines by kind.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "trace_line.h"
#include "trace_writer.h"

namespace tarvik::board {

// Every line of `trace` whose kind is `kind`, without the line feeds.
inline std::vector<std::string> traceLinesOf(const std::string& trace, std::string_view kind) {
  std::vector<std::string> lines;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    // The kind starts after the 12-character time and " s  ".
    const std::string_view k = std::string_view(line).substr(16, 6);
    if (k.substr(0, k.find(' ')) == kind) {
      lines.push_back(line);
    }
  }
  return lines;
}

// A trace line as traceLinesOf() returns it.
inline std::string traceLine(Nanoseconds at, std::string_view kind, std::string_view content) {
  std::string line = formatTraceLine(at, kind, content);
  line.pop_back();
  return line;
}

class TraceFixture : public ::testing::Test {
 protected:
  // Moves the clock the way the board does before a model reports something at `at`.
  void at(Nanoseconds when) { scheduler.advanceTo(when); }

  [[nodiscard]] std::vector<std::string> linesOf(std::string_view kind) const { return traceLinesOf(out.str(), kind); }

  Scheduler scheduler;
  std::ostringstream out;
  LcdScreen screen;
  TraceWriter trace{out, scheduler, [this] { return screen; }};
};

}  // namespace tarvik::board
