// Call chains unwound from the faults of the test programs (testdata/call_chain.c, faults.c):
// through nested calls, through the exception frame of a handler taken between blocks or run
// from a gate call, through inlined code and a deep recursion; and ended, never invented nor
// endless, where the call-frame information, the memory or the stack itself gives out.
#include "call_chain.h"

#include <gtest/gtest.h>

#include "elf_dwarf.h"
#include "fault_test_support.h"
#include "memory_map.h"
#include "source_location.h"

namespace tarvik::board::isa {
namespace {

using testing::ChainScenario;
using testing::FaultedRun;
using testing::lineHolding;
using testing::markedLine;
using testing::testSource;
using Kind = CallFrame::Kind;

struct ExpectedFrame {
  Kind kind;
  std::vector<SourceLocation> locations;
};

// The chain of a fault as the tests compare it: each frame's kind and source locations.
std::vector<ExpectedFrame> located(const CallChain& chain, const SourceLocator& locator) {
  std::vector<ExpectedFrame> frames;
  for (const CallFrame& frame : chain.frames) {
    frames.push_back({frame.kind, locator.locate(frame.sourceAddress())});
  }
  return frames;
}

bool operator==(const ExpectedFrame& a, const ExpectedFrame& b) {
  return a.kind == b.kind && a.locations == b.locations;
}

void PrintTo(const ExpectedFrame& frame, std::ostream* out) {
  *out << "{" << static_cast<int>(frame.kind);
  for (const SourceLocation& location : frame.locations) {
    *out << " " << describeLocation(location);
  }
  *out << "}";
}

struct Unwound {
  CallChain chain;
  std::vector<ExpectedFrame> frames;
};

Unwound unwind(const FaultedRun& run) {
  const ElfDwarf debug(run.elf());
  const SourceLocator locator(debug, run.image(), TARVIK_SOURCE_DIR);
  Unwound unwound;
  unwound.chain =
      unwindCallChain(debug, run.image(), testing::coreRegisters(run.fault()), testing::memoryOf(run.core()));
  unwound.frames = located(unwound.chain, locator);
  return unwound;
}

SourceLocation in(const std::string& function, const std::string& marker) {
  return {function, testSource("call_chain.c"), markedLine("call_chain.c", marker)};
}

ExpectedFrame resetHandler() {
  return {Kind::Caller, {{"Reset_Handler()", testSource("startup.s"), lineHolding("startup.s", "bl main")}}};
}

TEST(CallChain, GoesThroughCallsHandlersAndInlinedCodeToTheResetHandler) {
  struct Case {
    ChainScenario scenario;
    std::vector<ExpectedFrame> expected;
  };
  const Case cases[] = {
      {ChainScenario::NestedCalls,
       {{Kind::Innermost, {in("ecrit_en_flash()", "faute")}},
        {Kind::Caller, {in("second()", "appel-second")}},
        {Kind::Caller, {in("premier()", "appel-premier")}},
        {Kind::Caller, {in("main()", "appel-main")}},
        resetHandler()}},
      // The handler's frame returns to EXC_RETURN: the exception frame beneath it holds the
      // interrupted pc, in a function that never returns (its caller's return address is the
      // next case's call: the chain names the call itself).
      {ChainScenario::InterruptWhileWaiting,
       {{Kind::Innermost, {in("ecrit_en_flash()", "faute")}},
        {Kind::Caller, {in("Irq0_Handler()", "appel-irq0")}},
        {Kind::Interrupted, {in("attend()", "attente")}},
        {Kind::Caller, {in("main()", "attend")}},
        resetHandler()}},
      {ChainScenario::HandlerInGateCall,
       {{Kind::Innermost, {in("ecrit_en_flash()", "faute")}},
        {Kind::Caller, {in("second()", "appel-second")}},
        {Kind::Caller, {in("premier()", "appel-premier")}},
        {Kind::Caller, {in("Irq1_Handler()", "appel-irq1")}},
        {Kind::Interrupted, {in("appelle_la_porte()", "retour-porte")}},
        {Kind::Caller, {in("main()", "appelle-porte")}},
        resetHandler()}},
      {ChainScenario::InlinedCode,
       {{Kind::Innermost, {in("ecrit_en_ligne()", "faute-en-ligne"), in("appelle_en_ligne()", "appel-en-ligne")}},
        {Kind::Caller, {in("main()", "main-en-ligne")}},
        resetHandler()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.scenario));
    const FaultedRun run(c.scenario);
    const Unwound unwound = unwind(run);
    EXPECT_EQ(unwound.frames, c.expected);
    EXPECT_FALSE(unwound.chain.cut);
  }
}

TEST(CallChain, ARecursionIntoTheStackGuardIsFollowedFrameByFrameToMain) {
  const FaultedRun run("faults", 4);
  const Unwound unwound = unwind(run);
  const SourceLocation recursiveCall{"recursion()", testSource("faults.c"),
                                     lineHolding("faults.c", "return recursion(n + 1)")};
  const std::vector<ExpectedFrame>& frames = unwound.frames;
  ASSERT_GE(frames.size(), 4u);
  EXPECT_EQ(frames.front().locations.front().function, "recursion()");
  const std::size_t callers = frames.size() - 3;
  for (std::size_t i = 1; i <= callers; ++i) {
    EXPECT_EQ(frames[i], (ExpectedFrame{Kind::Caller, {recursiveCall}})) << "frame " << i;
  }
  EXPECT_EQ(frames[frames.size() - 2].locations.front(),
            (SourceLocation{"main()", testSource("faults.c"), lineHolding("faults.c", "return recursion(0)")}));
  EXPECT_EQ(frames.back().locations.front().function, "Reset_Handler()");
  // Each level takes 72 bytes between main's frame (8 bytes under the top) and the fault's sp.
  const std::uint32_t top = run.image().symbol("__tarvik_stack_top")->address;
  const std::uint32_t levels = (top - 8 - run.fault().registers[13]) / 72;
  EXPECT_GE(callers + 1, levels);
  EXPECT_LE(callers, levels);
}

TEST(CallChain, EndsWhereTheCallFrameInformationOrTheMemoryGivesOut) {
  // An assembly function carries no call-frame information: its callers are not guessed.
  const FaultedRun assembly("faults", 2);
  EXPECT_EQ(unwind(assembly).chain.frames.size(), 1u);

  // Without the stack, the leaf's caller comes from lr, and no further: its own return address
  // was saved on the stack.
  const FaultedRun nested(ChainScenario::NestedCalls);
  const ElfDwarf debug(nested.elf());
  const ReadWord nothing = [](std::uint32_t) { return std::nullopt; };
  const CallChain blind = unwindCallChain(debug, nested.image(), testing::coreRegisters(nested.fault()), nothing);
  const CallChain seeing = unwind(nested).chain;
  ASSERT_GT(seeing.frames.size(), 2u);
  EXPECT_EQ(blind.frames, (std::vector<CallFrame>{seeing.frames[0], seeing.frames[1]}));
  EXPECT_FALSE(blind.cut);
}

TEST(CallChain, ABranchOutsideEveryFunctionIsTracedBackThroughLr) {
  const FaultedRun run("faults", 7);  // bx to 0x30000000 from a function main called
  const Unwound unwound = unwind(run);
  const std::vector<ExpectedFrame> expected = {
      {Kind::Innermost, {{}}},
      {Kind::Caller, {{"main()", testSource("faults.c"), lineHolding("faults.c", "case 7: saut_hors_carte();")}}},
      {Kind::Caller, {{"Reset_Handler()", testSource("startup.s"), lineHolding("startup.s", "bl main")}}},
  };
  EXPECT_EQ(unwound.frames, expected);
  EXPECT_EQ(unwound.chain.frames.front().pc, 0x30000000u);
}

TEST(CallChain, AStackThatCallsItselfForeverStopsAtTheBound) {
  // Every word of this stack is a return address into second(), after its call: each frame
  // returns into a caller 8 bytes further up, without end.
  const FaultedRun run(ChainScenario::NestedCalls);
  const ElfDwarf debug(run.elf());
  const std::uint32_t intoSecond = unwind(run).chain.frames[1].pc | 1;
  const ReadWord endless = [intoSecond](std::uint32_t) { return std::optional(intoSecond); };
  // From the middle of RAM: the chain would climb for kilobytes before its top.
  CoreRegisters registers = testing::coreRegisters(run.fault());
  registers[13] = kRam.base + kRam.size / 2;
  for (const std::size_t deepest : {std::size_t{5}, kDeepestCallChain}) {
    const CallChain chain = unwindCallChain(debug, run.image(), registers, endless, deepest);
    EXPECT_EQ(chain.frames.size(), deepest);
    EXPECT_TRUE(chain.cut);
  }
}

TEST(CallChain, ALeafWhoseReturnOrStackCannotBeFollowedEndsTheChain) {
  const FaultedRun run(ChainScenario::NestedCalls);
  const ElfDwarf debug(run.elf());
  const std::uint32_t attend = run.image().symbol("attend")->address;
  const std::uint32_t leaf = run.image().symbol("ecrit_en_flash")->address;
  struct Case {
    const char* what;
    std::uint32_t pc;
    std::uint32_t lr;
    std::size_t frames;
    std::uint32_t sp = 0x2000FF00;
  };
  const Case cases[] = {
      // attend() saves nothing: a return into itself lands on the same CFA, which is no caller.
      {"a frame that does not climb the stack", attend, (attend + 2) | 1, 2},
      {"a return to the process stack, which the board does not use", leaf, 0xFFFFFFFD, 1},
      {"a return address without the Thumb bit", leaf, attend + 2, 1},
      {"a return address outside flash and RAM", leaf, 0x30000001, 1},
      {"a return address of zero", leaf, 0, 1},
      {"a return address of zero with the Thumb bit", leaf, 1, 1},
      {"a stack pointer outside RAM", leaf, (attend + 2) | 1, 1, 0x30000000},
      {"a stack pointer of zero", leaf, (attend + 2) | 1, 1, 0},
  };
  for (const Case& c : cases) {
    CoreRegisters registers{};
    registers[13] = c.sp;
    registers[14] = c.lr;
    registers[15] = c.pc;
    const ReadWord zeros = [](std::uint32_t) { return std::optional<std::uint32_t>(0); };
    const CallChain chain = unwindCallChain(debug, run.image(), registers, zeros);
    EXPECT_EQ(chain.frames.size(), c.frames) << c.what;
    EXPECT_FALSE(chain.cut) << c.what;
  }
}

}  // namespace
}  // namespace tarvik::board::isa
