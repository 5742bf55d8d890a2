// Which watchpoint an access hits: by overlap, not by where the access starts, and with a
// watchpoint of the access's own direction before an access watchpoint.
#include "debug_points.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "memory_map.h"

namespace tarvik::board::isa {
namespace {

// Placed 0x100 above the start of RAM, so that kWord - 1 is still in RAM: the cases that begin an
// access one byte before a watched range need that, and every watched range must lie wholly in
// RAM.
constexpr std::uint32_t kWord = kRam.base + 0x100;

// A hit reports the watchpoint's own kind and start address, not where the access starts. For
// example, a word stored at kWord over a byte watched at kWord + 2 reports kWord + 2.
TEST(DebugPoints, AnAccessHitsTheWatchpointItOverlaps) {
  struct Case {
    const char* what;
    std::vector<Watchpoint> set;
    std::uint32_t address;
    unsigned size;
    bool store;
    // std::nullopt means the access hits no watchpoint.
    std::optional<WatchHit> expected;
  };
  // An access covers address .. address + size - 1. A halfword at kWord - 1 covers kWord - 1 and
  // kWord, so it reaches a range starting at kWord. A byte at kWord - 1 does not reach it, and
  // neither does a word at kWord + 4. The last case expects the write watchpoint even though the
  // access watchpoint starts earlier.
  const Case cases[] = {
      {"a store on a write watch", {{WatchKind::Write, kWord, 4}}, kWord, 4, true, WatchHit{WatchKind::Write, kWord}},
      {"a load on a write watch", {{WatchKind::Write, kWord, 4}}, kWord, 4, false, std::nullopt},
      {"a load on an access watch",
       {{WatchKind::Access, kWord, 4}},
       kWord,
       4,
       false,
       WatchHit{WatchKind::Access, kWord}},
      {"a word stored over a watched byte",
       {{WatchKind::Write, kWord + 2, 1}},
       kWord,
       4,
       true,
       WatchHit{WatchKind::Write, kWord + 2}},
      {"a halfword starting before the range",
       {{WatchKind::Read, kWord, 4}},
       kWord - 1,
       2,
       false,
       WatchHit{WatchKind::Read, kWord}},
      {"a byte just before the range", {{WatchKind::Read, kWord, 4}}, kWord - 1, 1, false, std::nullopt},
      {"a word just after the range", {{WatchKind::Access, kWord, 4}}, kWord + 4, 4, true, std::nullopt},
      {"a store on both an access and a write watch",
       {{WatchKind::Access, kWord, 4}, {WatchKind::Write, kWord + 3, 1}},
       kWord,
       4,
       true,
       WatchHit{WatchKind::Write, kWord + 3}},
  };
  for (const Case& c : cases) {
    // A fresh DebugPoints for each case, so no watchpoint carries over from an earlier case.
    DebugPoints points;
    for (const Watchpoint& watchpoint : c.set) {
      points.addWatchpoint(watchpoint);
    }
    EXPECT_EQ(points.hit(c.address, c.size, c.store), c.expected) << c.what;
  }
}

// 0x201 is stored as 0x200, so both kinds end up at one address. Each kind is removed on its own,
// and the address stays a breakpoint until the last of them is gone.
TEST(DebugPoints, BreakpointKindsAtOneAddressComeAndGoApart) {
  DebugPoints points;
  points.addBreakpoint(0x200, BreakpointKind::Software);
  points.addBreakpoint(0x201, BreakpointKind::Hardware);  // the Thumb bit of a function's address
  points.addBreakpoint(0x200, BreakpointKind::Software);  // again: kept once
  EXPECT_TRUE(points.removeBreakpoint(0x200, BreakpointKind::Software));
  // The duplicate add at 0x200 kept a single entry, so after one removal there is none left to
  // remove.
  EXPECT_FALSE(points.removeBreakpoint(0x200, BreakpointKind::Software));
  EXPECT_TRUE(points.isBreakpoint(0x200)) << "the hardware one is still there";
  EXPECT_TRUE(points.removeBreakpoint(0x200, BreakpointKind::Hardware));
  EXPECT_FALSE(points.isBreakpoint(0x200));
  EXPECT_TRUE(points.breakpointAddresses().empty());
}

}  // namespace
}  // namespace tarvik::board::isa
