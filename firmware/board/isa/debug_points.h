// The breakpoints and watchpoints a debugger has set on the emulated core: checked when they are
// set (code in flash or RAM, watched ranges in RAM), and looked up as the image runs.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core_debug.h"

namespace tarvik::board::isa {

struct Watchpoint {
  WatchKind kind;
  std::uint32_t address;
  std::uint32_t length;

  bool operator==(const Watchpoint&) const = default;
};

class DebugPoints {
 public:
  // Thumb addresses: bit 0, the Thumb bit of a function's address, is ignored. Throws
  // std::out_of_range naming the address when it is not in flash or RAM. Setting the same kind
  // at the same address again changes nothing.
  void addBreakpoint(std::uint32_t address, BreakpointKind kind);
  // Whether there was one of that kind there.
  bool removeBreakpoint(std::uint32_t address, BreakpointKind kind);
  [[nodiscard]] bool isBreakpoint(std::uint32_t address) const;
  [[nodiscard]] std::set<std::uint32_t> breakpointAddresses() const;

  // Throws std::out_of_range naming the range when it is empty or not wholly in RAM. The same
  // watchpoint set twice is kept once.
  void addWatchpoint(const Watchpoint& watchpoint);
  bool removeWatchpoint(const Watchpoint& watchpoint);
  [[nodiscard]] const std::vector<Watchpoint>& watchpoints() const { return watchpoints_; }

  // The watchpoint an access of `size` bytes at `address` hits, if any: for a store a write
  // watchpoint before an access one, for a load a read watchpoint before an access one.
  [[nodiscard]] std::optional<WatchHit> hit(std::uint32_t address, unsigned size, bool store) const;

  void clear();

 private:
  std::set<std::pair<std::uint32_t, BreakpointKind>> breakpoints_;
  std::vector<Watchpoint> watchpoints_;
};

}  // namespace tarvik::board::isa
