// A device image (fw_systeme's ELF, from the cortex-m3 preset) on the board under a debugger:
// breakpoints hit and continued, in the main loop's component calls and in an interrupt
// handler, and single steps over a stretch with a component call in it, leave the run exactly
// as it is without the debugger: the same serial bytes, trace, final virtual time and number of
// instructions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/execution_context.h"
#include "emulated_cortex_m3.h"
#include "image_on_the_core.h"
#include "memory_map.h"
#include "runner/run.h"
#include "scratch_directory.h"

namespace tarvik::board::isa {
namespace {

const std::filesystem::path kImage = std::filesystem::path(TARVIK_TARGET_BIN_DIR) / "fw_systeme.elf";
constexpr Nanoseconds kRunLength = 2 * kSecond;

struct Outcome {
  int status;
  std::string serial;
  std::string trace;
  Nanoseconds endTime;
  std::uint64_t instructions;

  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << "{status " << o.status << ", " << o.serial.size() << " serial bytes, " << o.trace.size()
             << " bytes of trace, ended at " << o.endTime << " ns, " << o.instructions << " instructions}";
}

// Two virtual seconds with the wake push-button held: frames go out back to back.
Outcome runImage(const ImageOnTheCore::Attach& attach) {
  test_support::ScratchDirectory scratch;
  ImageOnTheCore image(kImage, attach);
  runner::RunOptions options;
  options.runFor = kRunLength;
  options.settings = {"SW1=0"};
  options.serialOut = scratch / "serial.bin";
  options.trace = true;
  std::ostringstream trace;
  std::ostringstream messages;
  const int status = runner::runImage(options, image, trace, messages);
  std::ifstream serial(*options.serialOut, std::ios::binary);
  EXPECT_EQ(messages.str(), "");
  return {status, std::string(std::istreambuf_iterator<char>(serial), {}), trace.str(), image.endTime,
          image.instructions};
}

const Outcome& undebugged() {
  static const Outcome outcome = runImage({});
  return outcome;
}

std::uint32_t addressOf(const EmulatedCortexM3& core, const std::string& function) {
  const auto symbol = core.image().symbol(function);
  if (!symbol) {
    throw std::runtime_error("fw_systeme.elf has no " + function);
  }
  return symbol->address;
}

TEST(CoreDebugOnADeviceImage, TheRunWithoutADebuggerSendsFrames) {
  const Outcome& outcome = undebugged();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_GT(outcome.serial.size(), 1000u);
  EXPECT_EQ(outcome.endTime, kRunLength);
}

TEST(CoreDebugOnADeviceImage, BreakpointsHitAndContinuedChangeNothing) {
  // A component call of the main loop, and the converter's interrupt handler, which runs between
  // instructions and during component calls' waits.
  for (const std::string function : {"LCD_Char_1_PrintString", "ADC_SAR_1_ISR"}) {
    unsigned hits = 0;
    unsigned inHandler = 0;
    const Outcome outcome = runImage([&](EmulatedCortexM3& core, const VirtualBoard&) {
      core.onHalt([&, function](const HaltEvent& event) {
        if (event.reason == HaltReason::Reset) {
          core.addBreakpoint(addressOf(core, function));
          return;
        }
        ++hits;
        inHandler += core.inException() ? 1 : 0;
        // What a debugger reads at each stop.
        for (int reg = 0; reg <= static_cast<int>(CoreRegister::Control); ++reg) {
          (void)core.readRegister(static_cast<CoreRegister>(reg));
        }
        const std::uint32_t sp = core.readRegister(CoreRegister::Sp);
        (void)core.readDebugMemory(sp, std::min<std::uint64_t>(32, kRam.end() - sp));
      });
    });
    EXPECT_GT(hits, 20u) << function;
    EXPECT_EQ(inHandler, function == "ADC_SAR_1_ISR" ? hits : 0u) << function;
    EXPECT_EQ(outcome, undebugged()) << function;
  }
}

TEST(CoreDebugOnADeviceImage, StepsOverAStretchWithAComponentCallChangeNothing) {
  constexpr unsigned kSteps = 400;
  unsigned steps = 0;
  Nanoseconds longestStep = 0;
  Nanoseconds lastHalt = 0;
  const Outcome outcome = runImage([&](EmulatedCortexM3& core, const VirtualBoard& board) {
    core.onHalt([&](const HaltEvent& event) {
      if (event.reason == HaltReason::Reset) {
        core.addBreakpoint(addressOf(core, "LCD_Char_1_PrintString"));
        return;
      }
      if (event.reason == HaltReason::Step) {
        ++steps;
        longestStep = std::max(longestStep, board.now() - lastHalt);
      }
      core.removeBreakpoint(addressOf(core, "LCD_Char_1_PrintString"));
      lastHalt = board.now();
      if (steps < kSteps) {
        core.step();
      }
    });
  });
  EXPECT_EQ(steps, kSteps);
  EXPECT_GT(longestStep, 30 * kMicrosecond) << "no step went over a component call and its wait";
  EXPECT_EQ(outcome, undebugged());
}

}  // namespace
}  // namespace tarvik::board::isa
