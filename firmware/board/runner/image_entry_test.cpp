// The runner with a firmware that is not host code: an entry whose variables lie in a memory of
// its own at target addresses, whose processor is its own, and whose run ends by catching that
// processor's stop in its own frame, as a run on an emulated core does. The runner's scenarios,
// variable checks, --jitter and exit codes must work for it as for a host image.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "CyLib.h"
#include "LED2.h"
#include "run.h"
#include "scratch_directory.h"
#include "text_patterns.h"

namespace tarvik::runner {
namespace {

using board::ImageVariable;
using board::ImageVariables;
using board::kMicrosecond;
using board::VariableType;

// Stands for an emulated core: no host handlers, and a stop it reports with its own exception.
class TargetProcessor final : public board::VirtualProcessor {
 public:
  struct Halted {};
  using VirtualProcessor::VirtualProcessor;

 protected:
  void runHandler(board::IrqLine /*line*/) override {}
  [[noreturn]] void endRun() override { throw Halted{}; }
};

// 64 bytes of target RAM at 0x20000000; a read outside it is a fault, as it would be on the core.
class TargetRam final : public board::VariableMemory {
 public:
  static constexpr std::uint64_t kBase = 0x20000000;

  void read(const ImageVariable& variable, std::span<std::byte> bytes) const override {
    if (variable.address < kBase || variable.address + bytes.size() > kBase + bytes_.size()) {
      throw std::out_of_range("outside the target RAM");
    }
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(variable.address - kBase), bytes.size(), bytes.begin());
  }
  void store(std::uint64_t address, std::uint32_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      bytes_.at(address - kBase + i) = static_cast<std::byte>(value >> (8 * i));
    }
  }

 private:
  std::array<std::byte, 64> bytes_{};
};

// Toggles LED2 and counts, once a millisecond, into a uint16 of its RAM; a text lies beside it.
class TargetImage final : public ImageEntry {
 public:
  static constexpr std::uint64_t kCompteur = TargetRam::kBase + 0x10;
  static constexpr std::uint64_t kNom = TargetRam::kBase + 0x14;

  TargetImage() {
    ram_.store(kNom, 0x00636261, 4);  // "abc"
  }

  [[nodiscard]] ImageVariables variables() const override { return variables_; }
  [[nodiscard]] const board::VariableMemory& memory() const override { return ram_; }

  void prepare(board::VirtualBoard& board) override {
    board.replaceProcessor(std::make_unique<TargetProcessor>(board.scheduler, board.interrupts));
  }

  void run(board::VirtualBoard& board) override {
    try {
      for (std::uint16_t count = 1;; ++count) {
        LED2_Write(count & 1u);
        if (!firstOperationEnded) {
          firstOperationEnded = board.now();
        }
        ram_.store(kCompteur, count, 2);
        CyDelay(1);
      }
    } catch (const TargetProcessor::Halted&) {
      halted = true;
    }
  }

  std::optional<board::Nanoseconds> firstOperationEnded;
  bool halted = false;

 private:
  TargetRam ram_;
  const std::array<ImageVariable, 2> variables_{
      {{"compteur", VariableType::U16, kCompteur, 2}, {"nom", VariableType::Bytes, kNom, 8}}};
};

struct Outcome {
  int status = -1;
  std::string err;
};

class TargetImageRun : public ::testing::Test {
 protected:
  Outcome run(const std::string& scenario, RunOptions options = {}) {
    std::ofstream(directory_ / "t.scn") << scenario;
    options.scenario = directory_ / "t.scn";
    std::ostringstream out;
    std::ostringstream err;
    const int status = runImage(options, image, out, err);
    return {status, err.str()};
  }

  TargetImage image;

 private:
  test_support::ScratchDirectory directory_;
};

TEST_F(TargetImageRun, ScenariosCheckItsVariablesInItsOwnMemoryAndEndItsRun) {
  struct Case {
    const char* scenario;
    int status;
    const char* message;  // found in the messages; empty: none but the summary
  };
  // An iteration takes 1.002 ms: the count of 10 is stored at 9.019 ms, the 11th at 10.021 ms.
  const Case cases[] = {
      {"wait-pin LED2 1 timeout 1ms\nwait 10ms\nexpect var compteur 10\nexpect var nom \"abc\"", kPassed, ""},
      {"wait 10ms\nexpect var compteur 11", kFailed, "t.scn:2: expect var compteur 11: compteur is 10 (0x000A)"},
      {"wait 1ms\nexpect var nom \"abd\"", kFailed, "t.scn:2: expect var nom \"abd\": nom is \"abc\""},
      {"expect var compte 1", kBadUsage, "t.scn:1: the image has no variable 'compte' (it has: compteur, nom)"},
  };
  for (const Case& c : cases) {
    const auto [status, err] = run(c.scenario);
    EXPECT_EQ(status, c.status) << c.scenario << "\n" << err;
    if (*c.message == '\0') {
      EXPECT_TRUE(test_support::wholeMatch(err, R"(scenario passed: [^\n]*\n)")) << c.scenario << "\n" << err;
    } else {
      EXPECT_NE(err.find(c.message), std::string::npos) << c.scenario << "\ngot: " << err;
    }
    // The run ended through the entry's own processor, caught in its own frame; a run refused
    // before it started never ran.
    EXPECT_EQ(image.halted, c.status != kBadUsage) << c.scenario;
    image.halted = false;
  }
}

TEST_F(TargetImageRun, JitterReachesTheProcessorTheEntryPutOnTheBoard) {
  RunOptions options;
  ASSERT_EQ(run("wait 2ms", options).status, kPassed);
  EXPECT_EQ(image.firstOperationEnded, board::VirtualProcessor::kOperationCost);

  options.jitterSeed = 7;
  image.firstOperationEnded.reset();
  ASSERT_EQ(run("wait 2ms", options).status, kPassed);
  ASSERT_TRUE(image.firstOperationEnded);
  EXPECT_NE(*image.firstOperationEnded, board::VirtualProcessor::kOperationCost);
  EXPECT_GE(*image.firstOperationEnded, board::VirtualProcessor::kOperationCost / 2);
  EXPECT_LE(*image.firstOperationEnded, board::VirtualProcessor::kOperationCost * 3 / 2);
}

}  // namespace
}  // namespace tarvik::runner
