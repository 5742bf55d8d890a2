// A scenario's wait on a variable on a device image run instruction by instruction (fw_systeme's
// ELF, from the cortex-m3 preset): the wait returns after the block of instructions that wrote
// the variable, at the very instant a write watchpoint on it halts the core, debugger or not; and
// the host build of the same image returns from the same wait on the same conversion, its value
// the same, its instant apart only by what the two builds' processors charge for the handler.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "analog/analog_section.h"
#include "core/execution_context.h"
#include "emulated_cortex_m3.h"
#include "image_on_the_core.h"
#include "runner/debug_info_variables.h"
#include "runner/run.h"
#include "scratch_directory.h"
#include "text_patterns.h"

namespace tarvik::board::isa {
namespace {

const std::filesystem::path kImage = std::filesystem::path(TARVIK_TARGET_BIN_DIR) / "fw_systeme.elf";
constexpr std::string_view kScenario = "wait-var TEMPERATURE > 0 timeout 1s\nlog var TEMPERATURE\n";

struct Logged {
  unsigned value = 0;
  Nanoseconds at = 0;
};

// The value and the instant of the scenario's `log var TEMPERATURE` line.
std::optional<Logged> loggedTemperature(const std::string& err) {
  const auto match = test_support::firstMatch(err, R"(TEMPERATURE is (\d+) \(0x[0-9A-F]{4}\) \(at (\d+)\.(\d{9}) s\))");
  if (!match) {
    return std::nullopt;
  }
  return Logged{static_cast<unsigned>(std::stoul((*match)[1])),
                std::stoll((*match)[2]) * kSecond + std::stoll((*match)[3])};
}

struct Outcome {
  int status = -1;
  std::string err;
};

Outcome runOnTheCore(ImageOnTheCore& image) {
  test_support::ScratchDirectory scratch;
  std::ofstream(scratch / "s.scn") << kScenario;
  runner::RunOptions options;
  options.scenario = scratch / "s.scn";
  std::ostringstream out;
  std::ostringstream err;
  const int status = runner::runImage(options, image, out, err);
  return {status, err.str()};
}

TEST(WaitVarOnTheCore, ReturnsAtTheInstantAWatchpointSeesTheWrite) {
  std::optional<Logged> written;
  std::uint32_t watchedAddress = 0;
  ImageOnTheCore watched(kImage, [&written, &watchedAddress](EmulatedCortexM3& core, const VirtualBoard& board) {
    core.onHalt([&written, &watchedAddress, core = &core, board = &board](const HaltEvent& event) {
      if (event.reason == HaltReason::Reset) {
        core->addWatchpoint(WatchKind::Write, watchedAddress, 2);
        return;
      }
      const auto bytes = core->readMemory(watchedAddress, 2);
      const unsigned value = bytes[0] | static_cast<unsigned>(bytes[1]) << 8U;
      if (!written && value > 0) {
        written = Logged{value, board->now()};
      }
    });
  });
  watchedAddress = watched.address("TEMPERATURE");
  const Outcome debugged = runOnTheCore(watched);
  ASSERT_EQ(debugged.status, runner::kPassed) << debugged.err;
  ASSERT_TRUE(written) << "the watchpoint never saw TEMPERATURE above 0";
  EXPECT_EQ(written->value, 25u) << "the LM335 at 25 degrees";
  const auto waited = loggedTemperature(debugged.err);
  ASSERT_TRUE(waited) << debugged.err;
  EXPECT_EQ(waited->value, written->value);
  EXPECT_EQ(waited->at, written->at) << debugged.err;

  // Without the debugger, the same instant.
  ImageOnTheCore plain(kImage, {});
  const Outcome alone = runOnTheCore(plain);
  ASSERT_EQ(alone.status, runner::kPassed) << alone.err;
  EXPECT_EQ(loggedTemperature(alone.err)->at, written->at) << alone.err;
}

// On the host, code between component operations is free; on the core, the handler's instructions
// cost their cycles (the soft-float conversion among them). Both take the same conversion of the
// converter, paced at whole milliseconds since reset on both: the same value, less than a pacing
// period apart.
TEST(WaitVarOnTheCore, TheHostBuildReturnsOnTheSameConversion) {
  ImageOnTheCore image(kImage, {});
  const Outcome onTheCore = runOnTheCore(image);
  ASSERT_EQ(onTheCore.status, runner::kPassed) << onTheCore.err;

  test_support::ScratchDirectory scratch;
  std::ofstream(scratch / "s.scn") << kScenario;
  const std::string command = "'" TARVIK_HOST_IMAGE "' --scenario '" + (scratch / "s.scn").string() + "' 2>'" +
                              (scratch / "err").string() + "'";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << command;
  std::ifstream in(scratch / "err");
  const std::string hostErr{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  const auto host = loggedTemperature(hostErr);
  const auto core = loggedTemperature(onTheCore.err);
  ASSERT_TRUE(host) << hostErr;
  ASSERT_TRUE(core) << onTheCore.err;
  EXPECT_EQ(host->value, core->value);
  const Nanoseconds apart = host->at > core->at ? host->at - core->at : core->at - host->at;
  EXPECT_LT(apart, AnalogSection::kClock1Period) << "host " << host->at << " ns, core " << core->at << " ns";
}

}  // namespace
}  // namespace tarvik::board::isa
