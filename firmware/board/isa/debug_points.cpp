// Breakpoints and watchpoints: where they may be, and which one an access hits.
#include "debug_points.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "memory_map.h"

namespace tarvik::board::isa {
namespace {

constexpr std::uint32_t kThumbBit = 1;

bool overlaps(const Watchpoint& watchpoint, std::uint64_t address, std::uint64_t size) {
  return address < std::uint64_t{watchpoint.address} + watchpoint.length && watchpoint.address < address + size;
}

bool catches(WatchKind kind, bool store) { return kind == WatchKind::Access || (kind == WatchKind::Write) == store; }

}  // namespace

void DebugPoints::addBreakpoint(std::uint32_t address, BreakpointKind kind) {
  const std::uint32_t instruction = address & ~kThumbBit;
  if (!inFlashOrRam(instruction, 2)) {
    throw std::out_of_range(fmt::format("breakpoint at {:#010x}: not an address in flash or RAM", address));
  }
  breakpoints_.emplace(instruction, kind);
}

bool DebugPoints::removeBreakpoint(std::uint32_t address, BreakpointKind kind) {
  return breakpoints_.erase({address & ~kThumbBit, kind}) != 0;
}

bool DebugPoints::isBreakpoint(std::uint32_t address) const {
  const auto at = breakpoints_.lower_bound({address, BreakpointKind::Software});
  return at != breakpoints_.end() && at->first == address;
}

std::set<std::uint32_t> DebugPoints::breakpointAddresses() const {
  std::set<std::uint32_t> addresses;
  for (const auto& [address, kind] : breakpoints_) {
    addresses.insert(address);
  }
  return addresses;
}

void DebugPoints::addWatchpoint(const Watchpoint& watchpoint) {
  if (watchpoint.length == 0 || !kRam.contains(watchpoint.address, watchpoint.length)) {
    throw std::out_of_range(fmt::format("watchpoint on {} bytes at {:#010x}: only ranges within RAM are watched",
                                        watchpoint.length, watchpoint.address));
  }
  if (std::find(watchpoints_.begin(), watchpoints_.end(), watchpoint) == watchpoints_.end()) {
    watchpoints_.push_back(watchpoint);
  }
}

bool DebugPoints::removeWatchpoint(const Watchpoint& watchpoint) {
  const auto found = std::find(watchpoints_.begin(), watchpoints_.end(), watchpoint);
  if (found == watchpoints_.end()) {
    return false;
  }
  watchpoints_.erase(found);
  return true;
}

std::optional<WatchHit> DebugPoints::hit(std::uint32_t address, unsigned size, bool store) const {
  std::optional<WatchHit> found;
  for (const Watchpoint& watchpoint : watchpoints_) {
    if (!catches(watchpoint.kind, store) || !overlaps(watchpoint, address, size)) {
      continue;
    }
    const WatchHit candidate{watchpoint.kind, std::max(address, watchpoint.address)};
    if (!found || (found->kind == WatchKind::Access && candidate.kind != WatchKind::Access)) {
      found = candidate;
    }
  }
  return found;
}

void DebugPoints::clear() {
  breakpoints_.clear();
  watchpoints_.clear();
}

}  // namespace tarvik::board::isa
