// The exact instruction count and the destinations that halt on it, on the debugger's test program
// (testdata/debug.s): its instructions are counted here from its text, each labelled instruction
// with the count of those before it in the pass named. Line 1's handler runs during each of the
// two calls of `appel`, its store counted as the call starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core_debug.h"
#include "emulated_cortex_m3.h"
#include "isa_test_support.h"

namespace tarvik::board::isa {
namespace {

using testing::TestBoard;

constexpr std::uint32_t kCall = 0x5A5A0001;

// Reset_Handler's four instructions, then ten passes of the six of `boucle`.
constexpr std::uint64_t inLoop(unsigned pass, unsigned index) { return 4 + 6 * (pass - 1) + index; }

struct Labelled {
  const char* label;
  unsigned pass;  // 1 for the first time it runs
  std::uint64_t before;
};

// The counts before labelled instructions: the loop, the IT block (ITE at 67 and both of its
// instructions counted, though `dans_it_sinon`, at 69, fails its condition and runs no code hook:
// no breakpoint halts there), then per call the store, the handler from its first instruction to
// its return, and the instruction after the store.
const std::vector<Labelled>& labelled() {
  static const std::vector<Labelled> table = {
      {"boucle", 1, inLoop(1, 0)},
      {"milieu", 1, inLoop(1, 1)},
      {"ecrit", 3, inLoop(3, 2)},
      {"apres_lecture", 7, inLoop(7, 4)},
      {"saut", 10, inLoop(10, 5)},
      {"fin_boucle", 1, 64},
      {"dans_it", 1, 68},
      {"vers_apres_it", 1, 70},
      {"apres_it", 1, 71},
      {"avant_appels", 1, 74},
      {"appels", 1, 75},
      {"appel", 1, 76},
      {"Irq1_Handler", 1, 77},
      {"appel_irq1", 1, 80},
      {"apres_appel_irq1", 1, 81},
      {"retour_irq1", 1, 85},
      {"apres_appel", 1, 86},
      {"appels", 2, 88},
      {"appel", 2, 89},
      {"Irq1_Handler", 2, 90},
      {"apres_appel_irq1", 2, 94},
      {"retour_irq1", 2, 98},
      {"apres_appel", 2, 99},
  };
  return table;
}

// The FINISHED store retires at 103; its call stops the run and its block runs on to the branch
// after it.
constexpr std::uint64_t kAtTheEnd = 104;
// The last boundary a halt can be at: before that store.
constexpr std::uint64_t kLastBoundary = 102;

// What a debugger reads at a halt; the cycles charged stand for the board's clock.
struct Where {
  std::uint32_t pc = 0;
  std::uint64_t instructions = 0;
  std::uint64_t cycles = 0;
  std::array<std::uint32_t, 17> registers{};  // r0-r12, sp, lr, pc, xPSR

  bool operator==(const Where&) const = default;
};

struct CountingBoard : TestBoard {
  explicit CountingBoard(bool haltAtReset = true) : TestBoard("debug") {
    onValue = [this](std::uint32_t value) {
      if (value == kCall) {
        if (beforeHandler) {
          beforeHandler(++calls);
        }
        core.runException(17);
        if (afterHandler) {
          afterHandler(calls);
        }
      }
    };
    core.setHaltAtReset(haltAtReset);
    core.onHalt([this](const HaltEvent& event) {
      Where where{.pc = event.pc, .instructions = core.instructions(), .cycles = core.cycles(), .registers = {}};
      for (std::size_t reg = 0; reg < where.registers.size(); ++reg) {
        where.registers[reg] = core.readRegister(static_cast<CoreRegister>(reg));
      }
      halts.emplace_back(event, where);
      if (whenHalted) {
        whenHalted(event);
      }
    });
  }

  void runToTheEnd() {
    const RunResult result = run();
    ASSERT_FALSE(result.fault) << result.fault->describe();
  }

  std::vector<std::pair<HaltEvent, Where>> halts;
  std::function<void(const HaltEvent&)> whenHalted;
  std::function<void(unsigned call)> beforeHandler;
  std::function<void(unsigned call)> afterHandler;
  unsigned calls = 0;
};

// The run halted at every labelled instruction, each pass: what a debugger read there.
std::map<std::pair<std::string, unsigned>, Where> breakpointsAtLabels() {
  CountingBoard board(false);
  std::map<std::uint32_t, std::string> labels;
  for (const Labelled& l : labelled()) {
    labels[board.address(l.label)] = l.label;
    board.core.addBreakpoint(board.address(l.label));
  }
  std::map<std::string, unsigned> passes;
  std::map<std::pair<std::string, unsigned>, Where> reads;
  board.whenHalted = [&](const HaltEvent& event) {
    const std::string& label = labels.at(event.pc);
    reads[{label, ++passes[label]}] = board.halts.back().second;
  };
  board.runToTheEnd();
  return reads;
}

TEST(InstructionCount, IsExactAtEveryBreakpointAndAtTheEnd) {
  const auto reads = breakpointsAtLabels();
  for (const Labelled& l : labelled()) {
    const auto found = reads.find({l.label, l.pass});
    ASSERT_NE(found, reads.end()) << l.label << " pass " << l.pass << " never halted";
    EXPECT_EQ(found->second.instructions, l.before) << l.label << " pass " << l.pass;
  }
  CountingBoard undebugged(false);
  undebugged.core.onHalt({});
  undebugged.runToTheEnd();
  EXPECT_EQ(undebugged.core.instructions(), kAtTheEnd);
}

// Every step from the reset halt to the end: what each halt counted, in order.
std::vector<std::pair<HaltEvent, Where>> steppedRun() {
  CountingBoard board;
  board.whenHalted = [&](const HaltEvent&) { board.core.step(); };
  board.runToTheEnd();
  EXPECT_EQ(board.core.instructions(), kAtTheEnd) << "stepping changed the run";
  return board.halts;
}

TEST(InstructionCount, EachStepAddsTheInstructionsItRan) {
  const auto halts = steppedRun();
  CountingBoard board;  // for the labels' addresses
  ASSERT_GT(halts.size(), 80u);
  EXPECT_EQ(halts.front().second.instructions, 0u) << "the reset halt is before the first instruction";
  std::map<std::uint32_t, unsigned> passes;
  std::map<std::uint32_t, std::vector<std::uint64_t>> expected;
  for (const Labelled& l : labelled()) {
    auto& counts = expected[board.address(l.label)];
    counts.resize(std::max<std::size_t>(counts.size(), l.pass));
    counts[l.pass - 1] = l.before;
  }
  for (std::size_t i = 1; i < halts.size(); ++i) {
    const Where& before = halts[i - 1].second;
    const Where& after = halts[i].second;
    // One instruction, but over a gate store (its call's handler inside the step) and out of the
    // IT block, which the emulator runs whole.
    const bool overACall = before.pc == board.address("appel");
    const bool outOfIt = before.pc == board.address("dans_it");
    const std::uint64_t ran = overACall ? 1 + 9 : outOfIt ? 2 : 1;
    EXPECT_EQ(after.instructions - before.instructions, ran) << std::hex << before.pc << " to " << after.pc;
    const unsigned pass = ++passes[after.pc];
    if (const auto labelledHere = expected.find(after.pc);
        labelledHere != expected.end() && pass <= labelledHere->second.size() && labelledHere->second[pass - 1] != 0) {
      EXPECT_EQ(after.instructions, labelledHere->second[pass - 1]) << std::hex << after.pc << " pass " << pass;
    }
  }
}

// A run halted by a destination set at the reset halt: where it halted.
std::optional<std::pair<HaltEvent, Where>> haltAtCount(std::uint64_t count) {
  CountingBoard board;
  board.whenHalted = [&](const HaltEvent& event) {
    if (event.reason == HaltReason::Reset) {
      board.core.haltAtInstructionCount(count);
    }
  };
  board.runToTheEnd();
  EXPECT_EQ(board.core.instructions(), kAtTheEnd) << "the destination changed the run";
  if (board.halts.size() != 2) {
    ADD_FAILURE() << board.halts.size() << " halts for " << count;
    return std::nullopt;
  }
  return board.halts[1];
}

TEST(InstructionCount, ADestinationHaltsWhereThatManyHaveRetiredWhereverItFalls) {
  const auto stepped = steppedRun();
  std::map<std::uint64_t, Where> firstStepAt;
  for (const auto& [event, where] : stepped) {
    firstStepAt.emplace(where.instructions, where);
  }
  CountingBoard board;  // for the labels' addresses
  const auto atBreakpoints = breakpointsAtLabels();
  std::map<std::uint64_t, Where> labelAt;
  for (const Labelled& l : labelled()) {
    labelAt[l.before] = atBreakpoints.at({l.label, l.pass});
  }
  // Where the count falls at an instruction its IT block skips, the halt is at the next one that
  // runs, counted as it is.
  const std::map<std::uint64_t, std::uint32_t> skippedByIt = {{69, board.address("vers_apres_it")}};
  for (std::uint64_t count = 1; count <= kLastBoundary; ++count) {
    const auto halt = haltAtCount(count);
    ASSERT_TRUE(halt) << count;
    const auto& [event, where] = *halt;
    EXPECT_EQ(event.reason, HaltReason::Destination) << count;
    EXPECT_EQ(event.destination, count);
    if (const auto skipped = skippedByIt.find(count); skipped != skippedByIt.end()) {
      EXPECT_EQ(where.pc, skipped->second);
      EXPECT_EQ(where.instructions, count + 1);
      continue;
    }
    EXPECT_EQ(where.instructions, count);
    // The same boundary as a step's or a breakpoint's at that count, registers, cycles and all.
    if (const auto step = firstStepAt.find(count); step != firstStepAt.end()) {
      EXPECT_EQ(where, step->second) << "at count " << count;
    }
    if (const auto label = labelAt.find(count); label != labelAt.end()) {
      EXPECT_EQ(where, label->second) << "at count " << count;
    }
  }
}

TEST(InstructionCount, ADestinationSetWhileHaltedInsideABlockHaltsFurtherOnInIt) {
  struct Case {
    const char* haltAt;
    std::uint64_t destination;
    const char* reached;
    const char* alsoBreakAt;  // or nothing
  };
  // Further on in the same block; a breakpoint where the destination is gives way to it; and a
  // destination reached by a step.
  const std::vector<Case> cases = {
      {"milieu", inLoop(1, 3), "apres_ecriture", nullptr},
      {"milieu", inLoop(2, 2), "ecrit", "ecrit"},
      {"apres_lecture", inLoop(1, 5), "saut", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reached);
    CountingBoard board(false);
    board.core.addBreakpoint(board.address(c.haltAt));
    if (c.alsoBreakAt != nullptr) {
      board.core.addBreakpoint(board.address(c.alsoBreakAt));
    }
    board.whenHalted = [&](const HaltEvent& event) {
      if (board.halts.size() == 1) {
        EXPECT_EQ(event.pc, board.address(c.haltAt));
        board.core.haltAtInstructionCount(c.destination);
        board.core.removeBreakpoint(board.address(c.haltAt));
        if (c.destination == board.core.instructions() + 1) {
          board.core.step();
        }
      }
    };
    board.runToTheEnd();
    const auto reached = std::find_if(board.halts.begin(), board.halts.end(),
                                      [](const auto& halt) { return halt.first.reason == HaltReason::Destination; });
    ASSERT_NE(reached, board.halts.end());
    EXPECT_EQ(reached->second.pc, board.address(c.reached));
    EXPECT_EQ(reached->second.instructions, c.destination);
    EXPECT_EQ(std::count_if(board.halts.begin(), board.halts.end(),
                            [](const auto& halt) { return halt.first.reason == HaltReason::Destination; }),
              1);
  }
}

TEST(InstructionCount, AnAwaitedDestinationHaltsAtTheNextBoundary) {
  struct Case {
    std::string name;
    unsigned call;
    bool beforeHandler;
    const char* at;
    std::uint64_t count;
  };
  // Arrived during a call, before its handler runs: the handler's first instruction. After it:
  // the instruction after the store, which the first call made a boundary of its own.
  const std::vector<Case> cases = {
      {"during the first call, before its handler", 1, true, "Irq1_Handler", 77},
      {"during the second call, after its handler", 2, false, "apres_appel", 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingBoard board;
    std::uint64_t countWhenArrived = 0;
    const auto arrive = [&](bool before) {
      return [&, before](unsigned call) {
        if (call == c.call && before == c.beforeHandler) {
          board.core.arrived();
          countWhenArrived = board.core.instructions();
        }
      };
    };
    board.beforeHandler = arrive(true);
    board.afterHandler = arrive(false);
    board.whenHalted = [&](const HaltEvent& event) {
      if (event.reason == HaltReason::Reset) {
        board.core.awaitDestination();
        EXPECT_EQ(board.core.destination(), std::nullopt) << "awaited, no count yet";
      }
    };
    board.runToTheEnd();
    ASSERT_EQ(board.halts.size(), 2u);
    const auto& [event, where] = board.halts[1];
    EXPECT_EQ(event.reason, HaltReason::Destination);
    EXPECT_EQ(where.pc, board.address(c.at));
    EXPECT_EQ(where.instructions, c.count);
    EXPECT_EQ(countWhenArrived, c.count) << "the count when the board said so is the boundary's";
    EXPECT_EQ(event.destination, c.count);
  }
}

TEST(InstructionCount, AnAwaitedDestinationArrivingAsABlockIsChargedHaltsAtItsNextBoundary) {
  // Each charge of cycles moves the board's clock: the first charge past 100 cycles says so. A
  // block is charged as it starts: a halt at its start comes before that, so the first boundary
  // since the clock moved is the one after.
  CountingBoard board;
  std::uint64_t spent = 0;
  std::optional<std::uint64_t> countAtTheBlock;
  board.core.onCycles([&](std::uint64_t cycles) {
    spent += cycles;
    if (!countAtTheBlock && spent >= 100) {
      board.core.arrived();
      countAtTheBlock = board.core.instructions();
    }
  });
  board.whenHalted = [&](const HaltEvent& event) {
    if (event.reason == HaltReason::Reset) {
      board.core.awaitDestination();
    }
  };
  board.runToTheEnd();
  ASSERT_EQ(board.halts.size(), 2u);
  ASSERT_TRUE(countAtTheBlock);
  EXPECT_EQ(board.halts[1].first.reason, HaltReason::Destination);
  EXPECT_EQ(board.halts[1].second.instructions, *countAtTheBlock + 1);
  const auto sameCount = haltAtCount(*countAtTheBlock + 1);
  ASSERT_TRUE(sameCount);
  EXPECT_EQ(board.halts[1].second, sameCount->second) << "the boundary a destination of that count halts at";
}

TEST(InstructionCount, ADestinationGoesWithTheDebuggerAndWhenCleared) {
  for (const bool detach : {true, false}) {
    CountingBoard board;
    board.whenHalted = [&](const HaltEvent&) {
      board.core.haltAtInstructionCount(inLoop(5, 0));
      EXPECT_EQ(board.core.destination(), inLoop(5, 0));
      if (detach) {
        board.core.onHalt({});
      } else {
        board.core.clearDestination();
        EXPECT_EQ(board.core.destination(), std::nullopt);
      }
    };
    board.runToTheEnd();
    EXPECT_EQ(board.halts.size(), 1u) << "only the reset halt";
    EXPECT_EQ(board.core.destination(), std::nullopt);
    EXPECT_EQ(board.core.instructions(), kAtTheEnd);
  }
}

}  // namespace
}  // namespace tarvik::board::isa
