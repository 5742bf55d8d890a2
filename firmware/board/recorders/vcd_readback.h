// Test help: a value change dump read back into each signal's levels over time, so that tests
// judge what a VCD says the way a viewer would, independently of the writer that produced it.
// It reads one-bit variables only (the board writes nothing else) and fails the test on anything
// it does not understand.
#pragma once

#include <cstddef>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/virtual_time.h"

namespace tarvik::board {

struct VcdLevel {
  Nanoseconds at = 0;
  char level = 'x';  // '0', '1', 'x' or 'z'
  bool operator==(const VcdLevel&) const = default;
};
void PrintTo(const VcdLevel& level, std::ostream* out);

struct VcdContents {
  std::string timescale;           // as declared, spaces removed: "1ns"
  std::vector<std::string> names;  // in the header's order
  // Each signal's level at time 0, then each value change written for it, in time order.
  std::map<std::string, std::vector<VcdLevel>, std::less<>> levels;
  Nanoseconds lastTimestamp = 0;

  // The signal's history; fails the test (and gives an empty one) for a name not declared.
  [[nodiscard]] const std::vector<VcdLevel>& of(std::string_view name) const;
};

// Reads the dump's text; adds a test failure for what it cannot read.
[[nodiscard]] VcdContents readVcd(std::string_view text);

}  // namespace tarvik::board
