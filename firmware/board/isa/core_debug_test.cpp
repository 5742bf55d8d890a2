// The emulated core under a debugger (testdata/debug.s, and faults.c for faults): each reason
// to halt, breakpoints in the image and in a handler run during a gate call, stepping (over a
// gate store, into an exception), watchpoints reported after their access, registers and memory
// read and written while halted; and through all of it, a run that ends exactly as it does
// without the debugger.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core_debug.h"
#include "emulated_cortex_m3.h"
#include "isa_test_support.h"
#include "memory_map.h"
#include "thumb_decoder.h"

namespace tarvik::board::isa {
namespace {

using testing::kFinished;
using testing::TestBoard;

// Gate values of debug.s: kCall starts each of its two gate calls, and kHandlerCall is the
// handler's own call made inside it; the reference run writes each twice before kFinished.
constexpr std::uint32_t kCall = 0x5A5A0001;
constexpr std::uint32_t kHandlerCall = 0x5A5A0002;
// Passes of debug.s's loop: surveille ends equal to this, and a breakpoint inside the loop halts
// this many times.
constexpr unsigned kPasses = 10;

// One halt as DebugBoard records it; r4 and the active exception are read inside the callback, so
// they show the core's state at the halt itself.
struct Seen {
  HaltReason reason;
  std::uint32_t pc;
  std::uint32_t r4;
  unsigned exception;
  std::optional<WatchHit> watch;
};

// debug.s with line 1's handler run during each of its two gate calls, and every halt recorded.
struct DebugBoard : TestBoard {
  // Halting at reset is off by default, so a test that sets points before run() sees only the
  // halts those points cause.
  explicit DebugBoard(bool haltAtReset = false) : TestBoard("debug") {
    // Exception 17 is run from inside the gate store that wrote kCall, so its handler runs during
    // the call; other gate values are only recorded.
    onValue = [this](std::uint32_t value) {
      if (value == kCall) {
        core.runException(17);
      }
    };
    core.setHaltAtReset(haltAtReset);
    // The record is pushed before whenHalted runs, so inside whenHalted seen.size() already counts
    // the current halt: 1 at the first.
    core.onHalt([this](const HaltEvent& event) {
      seen.push_back(
          {event.reason, event.pc, core.readRegister(CoreRegister::R4), core.activeException(), event.watch});
      if (whenHalted) {
        whenHalted(event);
      }
    });
  }

  // The pcs of all halts in order, for comparing whole halt sequences at once.
  std::vector<std::uint32_t> pcs() const {
    std::vector<std::uint32_t> result;
    for (const Seen& s : seen) {
      result.push_back(s.pc);
    }
    return result;
  }

  std::vector<Seen> seen;
  // Optional reaction of a test; left empty, a halt is only recorded and the run goes on.
  std::function<void(const HaltEvent&)> whenHalted;
};

// What a run leaves behind that a debugger must not change.
struct Figures {
  // Every value the image wrote to the gate, in order.
  std::vector<std::uint32_t> gate;
  std::uint64_t cycles;
  std::uint64_t instructions;
  std::uint32_t surveille;
  // Read as compteurs' second word; 2 in the reference run, one per gate call.
  std::uint32_t handlerRuns;
  std::uint32_t itBlock;

  bool operator==(const Figures&) const = default;
};

Figures figuresOf(const DebugBoard& board) {
  return {board.values(),          board.core.cycles(),        board.core.instructions(),
          board.word("surveille"), board.word("compteurs", 1), board.word("compte_it")};
}

std::ostream& operator<<(std::ostream& out, const Figures& f) {
  return out << "{" << f.gate.size() << " gate values, " << f.cycles << " cycles, " << f.instructions
             << " instructions, surveille " << f.surveille << ", " << f.handlerRuns << " handler runs, IT block "
             << f.itBlock << "}";
}

// Built once, on first use, from a run with the halt callback cleared, and shared by every test
// that compares against it.
const Figures& undebugged() {
  static const Figures figures = [] {
    DebugBoard board;
    board.core.onHalt({});
    const RunResult result = board.run();
    EXPECT_FALSE(result.fault);
    return figuresOf(board);
  }();
  return figures;
}

// Runs to the end and checks that the debugger left every figure as in the reference; tests that
// change the run on purpose call board.run() themselves.
void runToTheEnd(DebugBoard& board) {
  const RunResult result = board.run();
  ASSERT_FALSE(result.fault) << result.fault->describe();
  EXPECT_EQ(figuresOf(board), undebugged()) << "the debugger changed the run";
}

TEST(CoreDebug, TheRunWithoutADebuggerIsTheReference) {
  const Figures& figures = undebugged();
  // Two gate calls, each with its handler's call inside, then kFinished.
  EXPECT_EQ(figures.gate, (std::vector<std::uint32_t>{kCall, kHandlerCall, kCall, kHandlerCall, kFinished}));
  EXPECT_EQ(figures.surveille, kPasses);
  EXPECT_EQ(figures.handlerRuns, 2u);
  EXPECT_EQ(figures.itBlock, 1u);
}

TEST(CoreDebug, HaltsAtResetOnlyWhenAsked) {
  for (const bool haltAtReset : {true, false}) {
    DebugBoard board(haltAtReset);
    // Starts at 1 so that a 0 can only come from the callback reading the cycle count at the reset
    // halt.
    std::uint64_t cyclesAtHalt = 1;
    board.whenHalted = [&](const HaltEvent&) { cyclesAtHalt = board.core.cycles(); };
    runToTheEnd(board);
    if (haltAtReset) {
      ASSERT_EQ(board.seen.size(), 1u);
      EXPECT_EQ(board.seen[0].reason, HaltReason::Reset);
      EXPECT_EQ(board.seen[0].pc, board.address("Reset_Handler"));
      EXPECT_EQ(cyclesAtHalt, 0u) << "before the first instruction";
    } else {
      EXPECT_TRUE(board.seen.empty());
    }
  }
}

TEST(CoreDebug, ABreakpointHaltsBeforeItsInstructionEachTimeItRuns) {
  struct Case {
    const char* at;
    std::uint32_t r4BeforeIt;  // in the first pass
  };
  // The start of the loop's block, and an instruction inside it.
  for (const Case& c : {Case{"boucle", 0}, Case{"milieu", 1}}) {
    DebugBoard board;
    board.core.addBreakpoint(board.address(c.at));
    std::vector<std::uint32_t> pcRead;
    // The pc read through readRegister must match the event's pc: a halted core shows the
    // breakpoint's instruction as the next one.
    board.whenHalted = [&](const HaltEvent&) { pcRead.push_back(board.core.readRegister(CoreRegister::Pc)); };
    runToTheEnd(board);
    ASSERT_EQ(board.seen.size(), kPasses) << c.at;
    for (std::uint32_t pass = 0; pass < kPasses; ++pass) {
      EXPECT_EQ(board.seen[pass].reason, HaltReason::Breakpoint);
      EXPECT_EQ(board.seen[pass].pc, board.address(c.at));
      EXPECT_EQ(pcRead[pass], board.address(c.at));
      // r4 counts passes: in pass p it holds p before boucle and p + 1 before milieu, e.g. the
      // third pass (p 2) halts with 2 at boucle and 3 at milieu.
      EXPECT_EQ(board.seen[pass].r4, c.r4BeforeIt + pass) << c.at << ", pass " << pass;
    }
  }
}

TEST(CoreDebug, BreakpointKindsAreKeptApart) {
  DebugBoard board;
  const std::uint32_t milieu = board.address("milieu");
  board.core.addBreakpoint(milieu, BreakpointKind::Software);
  board.core.addBreakpoint(milieu | 1, BreakpointKind::Hardware);  // a function's Thumb address is the same
  board.whenHalted = [&](const HaltEvent&) {
    // The first halt removes the software point, and removing it again fails; the hardware one
    // keeps halting until it is removed at the third halt, so three halts in all.
    if (board.seen.size() == 1) {
      EXPECT_TRUE(board.core.removeBreakpoint(milieu, BreakpointKind::Software));
      EXPECT_FALSE(board.core.removeBreakpoint(milieu, BreakpointKind::Software));
    } else if (board.seen.size() == 3) {
      EXPECT_TRUE(board.core.removeBreakpoint(milieu, BreakpointKind::Hardware));
    }
  };
  runToTheEnd(board);
  EXPECT_EQ(board.seen.size(), 3u) << "the hardware one held after the software one went";
}

TEST(CoreDebug, BreakpointsChangedWhileHaltedActWhenTheCallbackReturns) {
  DebugBoard board;
  board.core.addBreakpoint(board.address("boucle"));
  board.core.addBreakpoint(board.address("milieu"));
  board.whenHalted = [&](const HaltEvent& event) {
    // As a debugger does at every halt: everything cleared, then set again before going on.
    for (const char* at : {"boucle", "milieu", "apres_lecture"}) {
      board.core.removeBreakpoint(board.address(at));
    }
    // From boucle the next stop is moved to apres_lecture in the same pass; after that only milieu
    // is set. Trace: boucle and apres_lecture in the first pass, then milieu in the nine later
    // ones, 1 + 1 + 9 = 1 + kPasses halts.
    if (event.pc == board.address("boucle")) {
      board.core.addBreakpoint(board.address("apres_lecture"));  // further on in the same block
    } else {
      board.core.addBreakpoint(board.address("milieu"));
    }
  };
  runToTheEnd(board);
  ASSERT_EQ(board.seen.size(), 1u + kPasses);
  EXPECT_EQ(board.seen[0].pc, board.address("boucle"));
  EXPECT_EQ(board.seen[1].pc, board.address("apres_lecture"));
  EXPECT_EQ(board.seen[1].r4, 1u) << "in the pass where it was set";
  EXPECT_EQ(board.seen[2].pc, board.address("milieu"));
}

TEST(CoreDebug, ABreakpointInAHandlerRunDuringAGateCallHalts) {
  DebugBoard board;
  board.core.addBreakpoint(board.address("Irq1_Handler"));
  board.core.addBreakpoint(board.address("apres_appel_irq1"));
  std::vector<std::size_t> valuesSoFar;
  // The gate's length at each halt shows where in the call the core stopped: 1 at the handler's
  // start (kCall written), 2 after its own call, then 3 and 4 for the second call.
  board.whenHalted = [&](const HaltEvent&) { valuesSoFar.push_back(board.gate.size()); };
  runToTheEnd(board);
  const std::vector<std::uint32_t> expected = {board.address("Irq1_Handler"), board.address("apres_appel_irq1"),
                                               board.address("Irq1_Handler"), board.address("apres_appel_irq1")};
  EXPECT_EQ(board.pcs(), expected);
  // Every halt here is inside exception 17, the one after the handler's own gate call included.
  for (const Seen& s : board.seen) {
    EXPECT_EQ(s.exception, 17u);
  }
  EXPECT_EQ(valuesSoFar, (std::vector<std::size_t>{1, 2, 3, 4}))
      << "halted inside the call, before and after the handler's own call";
}

// Whether `to` follows the instruction at `from` in memory.
bool follows(const TestBoard& board, std::uint32_t from, std::uint32_t to) {
  // The first halfword at `from` tells a 32-bit Thumb instruction (4 bytes) from a 16-bit one (2
  // bytes).
  const auto first = static_cast<std::uint16_t>(board.core.readWord(from) & 0xFFFF);
  return to == from + (isThumb32(first) ? 4u : 2u);
}

TEST(CoreDebug, StepsRunOneInstructionAtATimeAndOverGateCallsWhole) {
  DebugBoard board(true);
  // Every halt, the reset halt included, asks for one more step, so the whole run goes by in
  // steps.
  board.whenHalted = [&](const HaltEvent&) { board.core.step(); };
  runToTheEnd(board);
  ASSERT_GT(board.seen.size(), 60u);
  // Targets of the image's taken branches, where a step may land without following the instruction
  // before it in memory.
  const std::set<std::uint32_t> branchTargets = {board.address("boucle"), board.address("apres_it"),
                                                 board.address("avant_appels"), board.address("appels")};
  std::map<std::uint32_t, unsigned> times;
  for (std::size_t i = 0; i < board.seen.size(); ++i) {
    const Seen& s = board.seen[i];
    ++times[s.pc];
    EXPECT_EQ(s.reason, i == 0 ? HaltReason::Reset : HaltReason::Step) << i;
    EXPECT_EQ(s.exception, 0u) << "the handlers that gate calls run are inside the step over the call";
    if (i > 0) {
      const std::uint32_t from = board.seen[i - 1].pc;
      // The one other jump allowed: from dans_it straight to vers_apres_it.
      const bool skippedByIt = from == board.address("dans_it") && s.pc == board.address("vers_apres_it");
      EXPECT_TRUE(follows(board, from, s.pc) || branchTargets.contains(s.pc) || skippedByIt)
          << std::hex << from << " to " << s.pc;
    }
  }
  // boucle and milieu are reached once per pass, ten times each.
  EXPECT_EQ(times[board.address("boucle")], kPasses);
  EXPECT_EQ(times[board.address("milieu")], kPasses);
  // One step covers each whole gate call, so appel and apres_appel each appear once per call,
  // twice in all.
  EXPECT_EQ(times[board.address("appel")], 2u);
  EXPECT_EQ(times[board.address("apres_appel")], 2u) << "each call's step ends right after its store";
}

TEST(CoreDebug, InsideAnItBlockAHaltNeitherMovesThePcNorRunsAnInstructionTwice) {
  // The emulator runs an IT block whole once its block is under way: a step from inside one ends
  // at a later boundary, and the pc stays.
  DebugBoard board;
  board.core.addBreakpoint(board.address("dans_it"));
  board.whenHalted = [&](const HaltEvent& event) {
    if (event.reason == HaltReason::Breakpoint) {
      // The pc cannot be moved from inside the IT block: the write throws logic_error and leaves
      // the pc where it was.
      EXPECT_THROW(board.core.writeRegister(CoreRegister::Pc, board.address("apres_it")), std::logic_error);
      board.core.step();
    }
  };
  runToTheEnd(board);
  // dans_it runs once in the run, so there are two halts: the breakpoint and the step after it,
  // which ends past dans_it.
  ASSERT_EQ(board.seen.size(), 2u);
  EXPECT_EQ(board.seen[1].reason, HaltReason::Step);
  EXPECT_GT(board.seen[1].pc, board.address("dans_it"));
}

TEST(CoreDebug, AStepOverAGateStoreHaltsFirstAtABreakpointOfTheHandlerItRuns) {
  DebugBoard board;
  board.core.addBreakpoint(board.address("appel"));
  board.core.addBreakpoint(board.address("appel_irq1"));
  board.whenHalted = [&](const HaltEvent& event) {
    // The step over appel's store stops first at the appel_irq1 breakpoint inside the handler the
    // store runs. The step asked there ends at apres_appel_irq1, still inside exception 17, giving
    // three halts per call.
    if (event.pc == board.address("appel") || event.pc == board.address("appel_irq1")) {
      board.core.step();
    }
  };
  runToTheEnd(board);
  const std::vector<std::uint32_t> onePass = {board.address("appel"), board.address("appel_irq1"),
                                              board.address("apres_appel_irq1")};
  std::vector<std::uint32_t> expected = onePass;
  expected.insert(expected.end(), onePass.begin(), onePass.end());
  EXPECT_EQ(board.pcs(), expected);
  EXPECT_EQ(board.seen[1].reason, HaltReason::Breakpoint) << "the step over the store did not end first";
  EXPECT_EQ(board.seen[2].reason, HaltReason::Step);
  EXPECT_EQ(board.seen[2].exception, 17u);
}

TEST(CoreDebug, AStepOutOfAHandlerRunDuringAGateCallEndsAfterTheCallsStore) {
  DebugBoard board;
  // Each breakpoint halt steps once, giving four halts for the two calls; each step ends back
  // outside the handler.
  board.core.addBreakpoint(board.address("retour_irq1"));
  board.whenHalted = [&](const HaltEvent& event) {
    if (event.reason == HaltReason::Breakpoint) {
      board.core.step();
    }
  };
  runToTheEnd(board);
  ASSERT_EQ(board.seen.size(), 4u);
  for (const std::size_t step : {1u, 3u}) {
    EXPECT_EQ(board.seen[step].reason, HaltReason::Step);
    EXPECT_EQ(board.seen[step].exception, 0u) << "back in the code that made the call";
  }
  // The instruction after a gate store becomes a boundary of its own the first time the store
  // runs: from the second call on, the step ends right there.
  EXPECT_EQ(board.seen[3].pc, board.address("apres_appel"));
}

TEST(CoreDebug, AStepWhenAnExceptionIsTakenHaltsAtItsHandler) {
  DebugBoard board;
  board.core.addBreakpoint(board.address("saut"));
  board.whenHalted = [&](const HaltEvent&) {
    if (board.seen.size() == 1) {
      // The exception is requested while halted at saut and taken at the next block, so the step
      // halts at the handler's first instruction with exception 16 active.
      board.core.requestException(16);
      board.core.removeBreakpoint(board.address("saut"));
    }
    // Steps are asked at the first six halts, giving the seven halts below; the seventh asks none,
    // so the run goes on to its end.
    if (board.seen.size() < 7) {
      board.core.step();
    }
  };
  const RunResult result = board.run();
  ASSERT_FALSE(result.fault) << result.fault->describe();
  // saut, then the handler entered at the next block, its five instructions, and back.
  const std::uint32_t handler = board.address("Irq0_Handler");
  const std::vector<std::uint32_t> expected = {
      board.address("saut"), handler, handler + 2, handler + 4, handler + 6, handler + 8, board.address("boucle")};
  ASSERT_EQ(board.pcs(), expected);
  EXPECT_EQ(board.seen[1].exception, 16u);
  EXPECT_EQ(board.seen[6].exception, 0u);
  EXPECT_EQ(board.seen[6].r4, 1u) << "the pass it interrupted goes on";
  // The one requested exception leaves compteurs' first word at 1.
  EXPECT_EQ(board.word("compteurs"), 1u);
}

TEST(CoreDebug, AWatchpointHaltsAfterTheAccessWithTheStoreDone) {
  struct Case {
    WatchKind kind;
    const char* symbol;
    std::uint32_t offset;
    std::uint32_t length;
    const char* haltsAt;
    bool setWhileHalted;
  };
  // Two cases watch a single byte inside a word; the hit then names that byte's address, not the
  // word's.
  const Case cases[] = {
      {WatchKind::Write, "surveille", 0, 4, "apres_ecriture", true},
      {WatchKind::Write, "surveille", 2, 1, "apres_ecriture", false},  // one byte of the stored word
      {WatchKind::Read, "lu", 0, 4, "apres_lecture", false},
      {WatchKind::Access, "surveille", 0, 4, "apres_ecriture", false},
      {WatchKind::Access, "lu", 3, 1, "apres_lecture", true},
  };
  for (const Case& c : cases) {
    DebugBoard board(c.setWhileHalted);
    const std::uint32_t watched = board.address(c.symbol) + c.offset;
    std::vector<std::uint32_t> stored;
    board.whenHalted = [&](const HaltEvent& event) {
      // With setWhileHalted the board halts at reset and the watchpoint is added from there, which
      // puts that Reset halt first in seen.
      if (event.reason == HaltReason::Reset) {
        board.core.addWatchpoint(c.kind, watched, c.length);
      } else {
        // At each watch halt the store is already done, so in pass p surveille holds p + 1.
        stored.push_back(board.word("surveille"));
      }
    };
    if (!c.setWhileHalted) {
      board.core.addWatchpoint(c.kind, watched, c.length);
    }
    runToTheEnd(board);
    const std::size_t first = c.setWhileHalted ? 1 : 0;
    ASSERT_EQ(board.seen.size(), first + kPasses) << c.symbol << "+" << c.offset;
    for (std::uint32_t pass = 0; pass < kPasses; ++pass) {
      const Seen& s = board.seen[first + pass];
      EXPECT_EQ(s.reason, HaltReason::Watchpoint);
      EXPECT_EQ(s.pc, board.address(c.haltsAt)) << c.symbol << ": the next instruction";
      EXPECT_EQ(s.watch, (WatchHit{c.kind, watched}));
      EXPECT_EQ(stored[pass], pass + 1) << "memory holds what the store wrote";
    }
  }
}

TEST(CoreDebug, PointsAreRefusedWhereNothingCanBe) {
  DebugBoard board;
  // Breakpoints are refused on the gate and at an unmapped address, and watchpoints on a write to
  // flash, on the gate, on a range running 2 bytes past RAM's end and with zero length.
  EXPECT_THROW(board.core.addBreakpoint(kGate.base), std::out_of_range);
  EXPECT_THROW(board.core.addBreakpoint(0x30000000), std::out_of_range);
  EXPECT_THROW(board.core.addWatchpoint(WatchKind::Write, kFlash.base + 0x100, 4), std::out_of_range);
  EXPECT_THROW(board.core.addWatchpoint(WatchKind::Read, kRam.base + kRam.size - 2, 4), std::out_of_range);
  EXPECT_THROW(board.core.addWatchpoint(WatchKind::Access, kGate.base, 4), std::out_of_range);
  EXPECT_THROW(board.core.addWatchpoint(WatchKind::Write, board.address("surveille"), 0), std::out_of_range);
  // The refusal's message must name the address as eight hex digits.
  try {
    board.core.addWatchpoint(WatchKind::Write, 0x100, 4);
  } catch (const std::out_of_range& error) {
    EXPECT_NE(std::string(error.what()).find("0x00000100"), std::string::npos) << error.what();
  }
  runToTheEnd(board);
  // No refused point is left behind: the run halts nowhere.
  EXPECT_TRUE(board.seen.empty());
}

TEST(CoreDebug, AHaltRequestedHaltsAtTheNextBlock) {
  // From the poll callback, as an owner does when its debugger asks; and before the run.
  for (const bool beforeTheRun : {false, true}) {
    DebugBoard board;
    unsigned polls = 0;
    // A poll comes every 3 blocks; the fourth asks for the halt, which comes at that poll's block.
    board.core.onPoll(
        [&] {
          if (++polls == 4 && !beforeTheRun) {
            board.core.requestHalt();
          }
        },
        3);
    if (beforeTheRun) {
      // Asked before the run, the halt comes before the first instruction, at Reset_Handler with
      // no poll yet made.
      board.core.requestHalt();
    }
    std::uint32_t pcRead = 0;
    unsigned pollsAtHalt = 0;
    board.whenHalted = [&](const HaltEvent&) {
      pcRead = board.core.readRegister(CoreRegister::Pc);
      pollsAtHalt = polls;
    };
    runToTheEnd(board);
    ASSERT_EQ(board.seen.size(), 1u) << "a halt answers the request";
    EXPECT_EQ(board.seen[0].reason, HaltReason::Request);
    EXPECT_EQ(pcRead, board.seen[0].pc);
    if (beforeTheRun) {
      EXPECT_EQ(board.seen[0].pc, board.address("Reset_Handler"));
      EXPECT_EQ(pollsAtHalt, 0u);
    } else {
      EXPECT_EQ(pollsAtHalt, 4u) << "at the block of the poll that asked";
      EXPECT_GE(board.seen[0].pc, board.address("Reset_Handler"));
      EXPECT_LT(board.seen[0].pc, board.address("Irq0_Handler"));
    }
  }
  DebugBoard board;
  // A poll interval of zero is refused.
  EXPECT_THROW(board.core.onPoll([] {}, 0), std::invalid_argument);
}

TEST(CoreDebug, AFaultHaltsAtTheFaultingInstructionBeforeTheRunEnds) {
  struct Case {
    std::uint32_t scenario;  // of faults.c
    const char* at;
    const char* kind;
  };
  const Case cases[] = {{2, "ecrit_flash_ici", "write to flash"},
                        {3, "instruction_indefinie_ici", "undefined instruction"},
                        {5, "lit_la_porte_ici", "gate fault: a read of the gate, which is write-only"}};
  for (const Case& c : cases) {
    TestBoard board("faults");
    // faults.c picks its fault from the scenario word, which is written into the image before
    // run().
    board.core.writeWord(board.address("scenario"), c.scenario);
    board.core.setHaltAtReset(false);
    std::vector<HaltEvent> events;
    std::uint32_t pcRead = 0;
    std::string kind;
    board.core.onHalt([&](const HaltEvent& event) {
      events.push_back(event);
      pcRead = board.core.readRegister(CoreRegister::Pc);
      kind = event.fault ? event.fault->kind : "";
      // At a fault halt the run ends once the callback returns: register writes, pc included, and
      // step are all refused with logic_error.
      EXPECT_THROW(board.core.writeRegister(CoreRegister::R0, 1), std::logic_error);
      EXPECT_THROW(board.core.writeRegister(CoreRegister::Pc, 0x100), std::logic_error);
      EXPECT_THROW(board.core.step(), std::logic_error);
    });
    const RunResult result = board.run();
    ASSERT_TRUE(result.fault) << c.at;
    ASSERT_EQ(events.size(), 1u) << c.at;
    EXPECT_EQ(events[0].reason, HaltReason::Fault);
    EXPECT_EQ(events[0].pc, board.address(c.at));
    EXPECT_EQ(pcRead, board.address(c.at));
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(result.fault->kind, c.kind) << "the run ends with the fault as without a debugger";
  }
}

TEST(CoreDebug, RegistersWrittenWhileHaltedChangeWhatTheImageDoesNext) {
  struct Case {
    const char* name;
    const char* breakAt;
    std::function<void(DebugBoard&)> write;
    unsigned halts;
    std::uint32_t surveille;
  };
  // r4 set to kPasses - 1 at boucle leaves a single pass, so one halt and surveille still kPasses.
  // Moving the pc to fin_boucle skips every pass, leaving surveille 0. Setting Z before bne leaves
  // the loop after its first pass, so surveille is 1.
  const Case cases[] = {
      {"r4 near the end", "boucle", [](DebugBoard& b) { b.core.writeRegister(CoreRegister::R4, kPasses - 1); }, 1,
       kPasses},
      {"pc past the loop", "boucle",
       [](DebugBoard& b) { b.core.writeRegister(CoreRegister::Pc, b.address("fin_boucle")); }, 1, 0},
      {"the Z flag before bne", "saut",
       [](DebugBoard& b) {
         const std::uint32_t xpsr = b.core.readRegister(CoreRegister::Xpsr);
         // Bit 30 of xPSR is the Z flag.
         b.core.writeRegister(CoreRegister::Xpsr, xpsr | (1u << 30));
       },
       1, 1},
  };
  for (const Case& c : cases) {
    DebugBoard board;
    board.core.addBreakpoint(board.address(c.breakAt));
    // Each case's write runs at every halt of its breakpoint; every case must still reach
    // kFinished.
    board.whenHalted = [&](const HaltEvent&) { c.write(board); };
    const RunResult result = board.run();
    ASSERT_FALSE(result.fault) << c.name << ": " << result.fault->describe();
    EXPECT_EQ(board.seen.size(), c.halts) << c.name;
    EXPECT_EQ(board.word("surveille"), c.surveille) << c.name;
    EXPECT_EQ(board.values().back(), kFinished) << c.name;
  }
}

TEST(CoreDebug, RegisterWritesThatContradictTheCoreAreRefused) {
  struct Case {
    CoreRegister reg;
    std::uint32_t value;
    const char* named;
  };
  // Each refused write throws invalid_argument whose message starts with the register's name.
  const Case refused[] = {{CoreRegister::Basepri, 0x40, "basepri"}, {CoreRegister::Faultmask, 1, "faultmask"},
                          {CoreRegister::Control, 2, "control"},    {CoreRegister::Primask, 2, "primask"},
                          {CoreRegister::Ipsr, 5, "ipsr"},          {CoreRegister::Xpsr, 0x01000010, "xpsr"}};
  DebugBoard board;
  board.core.addBreakpoint(board.address("milieu"));
  board.whenHalted = [&](const HaltEvent&) {
    // Only the first halt at milieu runs the checks; the later ones return at once.
    if (board.seen.size() > 1) {
      return;
    }
    for (const Case& c : refused) {
      try {
        board.core.writeRegister(c.reg, c.value);
        ADD_FAILURE() << c.named << " accepted " << c.value;
      } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()).rfind(c.named, 0), 0u) << error.what();
      }
    }
    // What the processor does with the low bits of a stack pointer; sp is msp on this board.
    const std::uint32_t sp = board.core.readRegister(CoreRegister::Sp);
    // A write to sp drops the low two bits: with sp word-aligned, sp - 13 is sp - 16 + 3 and reads
    // back as sp - 16, in msp as well.
    board.core.writeRegister(CoreRegister::Sp, sp - 13);
    EXPECT_EQ(board.core.readRegister(CoreRegister::Sp), sp - 16);
    EXPECT_EQ(board.core.readRegister(CoreRegister::Msp), sp - 16);
    board.core.writeRegister(CoreRegister::Msp, sp);
    EXPECT_EQ(board.core.readRegister(CoreRegister::Sp), sp);
    // psp takes 0x20001234 as written, already a multiple of 4.
    board.core.writeRegister(CoreRegister::Psp, 0x20001234);
    EXPECT_EQ(board.core.readRegister(CoreRegister::Psp), 0x20001234u);
    for (const CoreRegister reg :
         {CoreRegister::Basepri, CoreRegister::Faultmask, CoreRegister::Control, CoreRegister::Primask}) {
      board.core.writeRegister(reg, board.core.readRegister(reg));  // as a debugger writes them all back
    }
    // xPSR written back unchanged is accepted, unlike 0x01000010 above.
    board.core.writeRegister(CoreRegister::Xpsr, board.core.readRegister(CoreRegister::Xpsr));
  };
  runToTheEnd(board);
  EXPECT_THROW(board.core.writeRegister(CoreRegister::Control, 1), std::invalid_argument) << "between runs too";
}

TEST(CoreDebug, MemoryAsTheDebuggerSeesIt) {
  DebugBoard board;
  board.core.addBreakpoint(board.address("fin_boucle"));
  board.whenHalted = [&](const HaltEvent&) {
    // Debug reads agree with ordinary ones on flash, and at fin_boucle surveille's low byte is
    // kPasses.
    EXPECT_EQ(board.core.readDebugMemory(kFlash.base, 4), board.core.readMemory(kFlash.base, 4));
    EXPECT_EQ(board.core.readDebugMemory(board.address("surveille"), 1), std::vector<std::uint8_t>{kPasses});
    // Write-only: it holds nothing to read, and reading it is no fault.
    EXPECT_EQ(board.core.readDebugMemory(kGate.base, 8), std::vector<std::uint8_t>(8, 0));
    // An unmapped address and a read running 2 bytes past RAM's end both throw out_of_range.
    EXPECT_THROW((void)board.core.readDebugMemory(0x30000000, 4), std::out_of_range);
    EXPECT_THROW((void)board.core.readDebugMemory(kRam.end() - 2, 4), std::out_of_range);

    const std::vector<std::uint8_t> vectors = board.core.readDebugMemory(kFlash.base, 4);
    // A debugger's write to flash is refused and leaves the vector table's first word unchanged.
    EXPECT_THROW(board.core.writeMemory(kFlash.base, std::vector<std::uint8_t>{1, 2, 3, 4}), std::out_of_range);
    EXPECT_EQ(board.core.readDebugMemory(kFlash.base, 4), vectors) << "flash is left as it was";
    // A RAM write made while halted is what the image goes on with, as checked after the run.
    board.core.writeWord(board.address("lu"), 0xCAFE);
  };
  const RunResult result = board.run();
  ASSERT_FALSE(result.fault) << result.fault->describe();
  EXPECT_EQ(board.word("lu"), 0xCAFEu) << "the image's RAM as the debugger left it";
  EXPECT_EQ(board.values().back(), kFinished);
}

TEST(CoreDebug, DetachingTakesTheBreakpointsAway) {
  DebugBoard board;
  board.core.addBreakpoint(board.address("milieu"));
  // Clearing the halt callback from inside it detaches: this halt is the only one, and the
  // breakpoint set before goes with the debugger.
  board.whenHalted = [&](const HaltEvent&) { board.core.onHalt({}); };
  runToTheEnd(board);
  EXPECT_EQ(board.seen.size(), 1u);
  EXPECT_FALSE(board.core.removeBreakpoint(board.address("milieu"))) << "gone with the debugger";
}

TEST(CoreDebug, AnExceptionFromTheHaltCallbackEndsTheRun) {
  DebugBoard board;
  board.core.addBreakpoint(board.address("milieu"));
  // The exception leaves both the callback and run(); afterwards the core is not halted, so step
  // throws logic_error.
  board.whenHalted = [](const HaltEvent&) { throw std::runtime_error("le débogueur est parti"); };
  EXPECT_THROW(board.run(), std::runtime_error);
  EXPECT_EQ(board.seen.size(), 1u);
  EXPECT_THROW(board.core.step(), std::logic_error) << "not halted";
}

}  // namespace
}  // namespace tarvik::board::isa
