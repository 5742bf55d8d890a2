// The report of a fault: one line from what happened along the call chain, a recursion told once
// with its count, what is left unknown said plainly; then the registers.
#include "fault_report.h"

#include <gtest/gtest.h>

#include "elf_dwarf.h"
#include "fault_test_support.h"
#include "memory_map.h"
#include "text_patterns.h"

namespace tarvik::board::isa {
namespace {

using testing::ChainScenario;
using testing::FaultedRun;
using testing::lineHolding;
using testing::markedLine;
using testing::testSource;

// Joins a test source's path, relative to the source tree as the report names it, with a line
// number, e.g. "…/call_chain.c:12".
std::string at(const std::string& file, int line) { return testSource(file) + ":" + std::to_string(line); }
std::string chainLine(const std::string& marker) { return at("call_chain.c", markedLine("call_chain.c", marker)); }
// Every chain below ends in the reset handler's `bl main`, found by that text in startup.s.
std::string resetHandler() {
  return "called from Reset_Handler() at " + at("startup.s", lineHolding("startup.s", "bl main"));
}

// Used where report text sits inside a regular expression, so that text is matched as it stands.
std::string literal(const std::string& text) { return test_support::literalPattern(text); }

// Reads memory as the fault left it and names files relative to TARVIK_SOURCE_DIR, the same root
// testSource uses, so the paths in the expectations and in the summary agree.
FaultReport report(const FaultedRun& run) {
  return reportFault(run.fault(), run.elf(), run.image(), testing::memoryOf(run.core()), TARVIK_SOURCE_DIR);
}

// Each scenario's summary must equal its expectation exactly and hold no line break, covering
// plain calls, a handler interrupting attend(), and an inlined function.
TEST(FaultReport, NamesTheFaultThenEachFrameOnOneLine) {
  struct Case {
    ChainScenario scenario;
    std::string expected;
  };
  const Case cases[] = {
      {ChainScenario::NestedCalls, "write to flash at 0x00000400, in ecrit_en_flash() at " + chainLine("faute") +
                                       ", called from second() at " + chainLine("appel-second") +
                                       ", called from premier() at " + chainLine("appel-premier") +
                                       ", called from main() at " + chainLine("appel-main") + ", " + resetHandler()},
      {ChainScenario::InterruptWhileWaiting,
       "write to flash at 0x00000400, in ecrit_en_flash() at " + chainLine("faute") +
           ", called from Irq0_Handler() at " + chainLine("appel-irq0") + ", interrupting attend() at " +
           chainLine("attente") + ", called from main() at " + chainLine("attend") + ", " + resetHandler()},
      {ChainScenario::InlinedCode, "write to flash at 0x00000400, in ecrit_en_ligne() at " +
                                       chainLine("faute-en-ligne") + ", inlined into appelle_en_ligne() at " +
                                       chainLine("appel-en-ligne") + ", called from main() at " +
                                       chainLine("main-en-ligne") + ", " + resetHandler()},
  };
  // Each case makes its own run, so no core state carries from one scenario to the next.
  for (const Case& c : cases) {
    const FaultedRun run(c.scenario);
    const FaultReport faulted = report(run);
    EXPECT_EQ(faulted.summary, c.expected);
    EXPECT_EQ(faulted.summary.find('\n'), std::string::npos);
  }
}

// Scenario 4 of faults.c overflows the stack. The guard address and the innermost line vary, so
// the summary is matched as a pattern, and group 1 captures the count of the repeated recursion
// frame.
TEST(FaultReport, ARecursionIsToldOnceWithItsCount) {
  const FaultedRun run("faults", 4);
  const std::string summary = report(run).summary;
  const std::string expected(
      "stack overflow into the guard at 0x2000f[0-9a-f]{3}, " + literal("in recursion() at " + testSource("faults.c")) +
      ":\\d+, " +
      literal("called from recursion() at " + at("faults.c", lineHolding("faults.c", "return recursion(n + 1)"))) +
      " \\((\\d+) times\\), " +
      literal("called from main() at " + at("faults.c", lineHolding("faults.c", "return recursion(0)")) + ", " +
              resetHandler()));
  const auto match = test_support::wholeMatch(summary, expected);
  ASSERT_TRUE(match) << summary;
  // The count must exceed 20: 2048 / 72 gives about 28 levels, less the frames main and the
  // innermost call take.
  EXPECT_GT(std::stoi((*match)[1]), 20) << "a 2 KiB stack of 72-byte levels";
}

// Two unknowns are stated in the summary, not hidden: a pc in no function, and a chain cut at its
// bound.
TEST(FaultReport, SaysWhatItDoesNotKnow) {
  // A bad function pointer: no function holds the pc; its caller is found through lr.
  const FaultedRun outside("faults", 7);
  EXPECT_EQ(report(outside).summary,
            "execution outside flash and RAM at 0x30000000, in no function of the image, "
            "called from main() at " +
                at("faults.c", lineHolding("faults.c", "case 7: saut_hors_carte();")) + ", " + resetHandler());

  // A stack without end, from the middle of RAM: the bound, said at the end.
  const FaultedRun nested(ChainScenario::NestedCalls);
  // The sp is moved into the middle of RAM, and memory is replaced by `endless`. Every unwind step
  // then lands back in second(), until the chain reaches kDeepestCallChain frames and is cut: the
  // innermost frame, then kDeepestCallChain - 1 repeats.
  Fault lowered = nested.fault();
  lowered.registers[static_cast<std::size_t>(CoreRegister::Sp)] = kRam.base + kRam.size / 2;
  const ElfDwarf debug(nested.elf());
  // The pc of the chain's second frame, inside second(), with the Thumb bit set the way a return
  // address stored on the stack carries it.
  const std::uint32_t intoSecond =
      unwindCallChain(debug, nested.image(), testing::coreRegisters(nested.fault()), testing::memoryOf(nested.core()))
          .frames.at(1)
          .pc |
      1;
  // Answers every read, whatever the address, with that same return address.
  const ReadWord endless = [intoSecond](std::uint32_t) { return std::optional(intoSecond); };
  const std::string cut = reportFault(lowered, nested.elf(), nested.image(), endless, TARVIK_SOURCE_DIR).summary;
  EXPECT_TRUE(cut.ends_with(", called from second() at " + chainLine("appel-second") + " (" +
                            std::to_string(kDeepestCallChain - 1) + " times), and more callers"))
      << cut;
}

// With an empty sourceTree and no debug information, the frame gets no location, and the chain
// stops at the faulting function.
TEST(FaultReport, WithoutDebugInformationTheFunctionIsNamedFromTheSymbols) {
  // This image's reset handler stores into the gate, which a core without a board refuses.
  const auto bytes = testing::fileBytes(TARVIK_IMAGE_WITHOUT_DEBUG_INFO);
  EmulatedCortexM3 core(ElfImage::fromBytes(bytes, "sans_debogage.elf"));
  const RunResult result = core.run();
  ASSERT_TRUE(result.fault);
  const FaultReport faulted = reportFault(*result.fault, bytes, core.image(), testing::memoryOf(core), "");
  EXPECT_EQ(faulted.summary, "gate fault: this board has no gate at 0x40000000, in Reset_Handler()");
}

TEST(FaultReport, RegistersComeInFourLinesWithXpsrAfterPc) {
  // Each value is 0x1000 * i + i, so the index shows in both the high and the low digits: i = 16
  // gives 0x00010010 for xpsr.
  std::array<std::uint32_t, 17> registers{};
  for (std::size_t i = 0; i < registers.size(); ++i) {
    registers[i] = static_cast<std::uint32_t>(0x1000 * i + i);
  }
  // Three lines of four, then a fourth line of five, because xpsr joins pc.
  EXPECT_EQ(formatRegisters(registers),
            "  r0   0x00000000  r1   0x00001001  r2   0x00002002  r3   0x00003003\n"
            "  r4   0x00004004  r5   0x00005005  r6   0x00006006  r7   0x00007007\n"
            "  r8   0x00008008  r9   0x00009009  r10  0x0000a00a  r11  0x0000b00b\n"
            "  r12  0x0000c00c  sp   0x0000d00d  lr   0x0000e00e  pc   0x0000f00f  xpsr 0x00010010\n");
}

}  // namespace
}  // namespace tarvik::board::isa
