// Faults of the image end the run with their kind, the instruction, its function and the address
// involved, and never the host (testdata/faults.c and faults_asm.s, one scenario per run).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "emulated_cortex_m3.h"
#include "isa_test_support.h"
#include "memory_map.h"

namespace tarvik::board::isa {
namespace {

using testing::TestBoard;

struct FaultCase {
  std::uint32_t scenario;
  std::string kind;
  std::string at;        // the symbol the pc must be at, or empty to check the function only
  std::string function;  // the function holding pc
  std::optional<std::uint32_t> address;
};

TEST(Faults, EndTheRunNamingKindInstructionFunctionAndAddress) {
  const FaultCase cases[] = {
      {0, "access outside flash, RAM and the gate", "lit_hors_carte_ici", "lit_hors_carte", 0x30000000},
      {1, "access outside flash, RAM and the gate", "ecrit_hors_carte_ici", "ecrit_hors_carte", 0x1FFFFFFC},
      {2, "write to flash", "ecrit_flash_ici", "ecrit_flash", 0x104},
      {3, "undefined instruction", "instruction_indefinie_ici", "instruction_indefinie", std::nullopt},
      {5, "gate fault: a read of the gate, which is write-only", "lit_la_porte_ici", "lit_la_porte", kGate.base},
      {6, "hard fault: branch to an address without the Thumb bit", "lit_hors_carte", "lit_hors_carte", std::nullopt},
      {7, "execution outside flash and RAM", "", "", 0x30000000},
      {8, "hard fault: SVC (supervisor calls are not used on this board)", "appel_superviseur_ici", "appel_superviseur",
       std::nullopt},
      {9, "gate fault: call block refused", "porte_refusee_ici", "porte_refusee", std::nullopt},
  };
  for (const auto& c : cases) {
    TestBoard board("faults");
    board.core.writeWord(board.address("scenario"), c.scenario);
    board.onValue = [&](std::uint32_t value) {
      if (value == 0xFA17) {
        board.core.raiseGateFault("call block refused");
      }
    };
    const RunResult result = board.run();
    ASSERT_TRUE(result.fault) << "scenario " << c.scenario;
    const Fault& fault = *result.fault;
    EXPECT_EQ(fault.kind, c.kind) << "scenario " << c.scenario;
    if (!c.at.empty()) {
      EXPECT_EQ(fault.pc, board.address(c.at)) << "scenario " << c.scenario << ": " << fault.describe();
    } else {
      EXPECT_EQ(fault.pc, 0x30000000u) << "scenario " << c.scenario;
    }
    EXPECT_EQ(fault.function, c.function) << "scenario " << c.scenario;
    EXPECT_EQ(fault.address, c.address) << "scenario " << c.scenario;
    if (c.scenario == 9) {
      EXPECT_EQ(board.values(), std::vector<std::uint32_t>{0xFA17})
          << "the store after the refused call, in the same block, reaches no callback";
    }
    EXPECT_THROW(board.run(), std::logic_error) << "a faulted image runs again only after reset()";
  }
}

TEST(Faults, DeepRecursionOverflowsIntoTheGuard) {
  TestBoard board("faults");
  board.core.writeWord(board.address("scenario"), 4);
  const RunResult result = board.run();
  ASSERT_TRUE(result.fault);
  EXPECT_EQ(result.fault->kind, "stack overflow into the guard");
  EXPECT_EQ(result.fault->function, "recursion");
  ASSERT_TRUE(result.fault->address);
  EXPECT_GE(*result.fault->address, board.address("__tarvik_stack_guard"));
  EXPECT_LT(*result.fault->address, board.address("__tarvik_stack_bottom"));
  // Each call takes 72 bytes of which it writes two words: the deepest word written lies within
  // one call of the stack's bottom.
  EXPECT_GT(board.core.stackHighWaterMark(), board.core.stackSize() - 72);
  EXPECT_LE(board.core.stackHighWaterMark(), board.core.stackSize());
  EXPECT_NE(result.fault->describe().find("in recursion"), std::string::npos) << result.fault->describe();
}

TEST(Faults, ARunGoesOnAfterResetFollowingAFault) {
  TestBoard board("faults");
  board.core.writeWord(board.address("scenario"), 3);
  ASSERT_TRUE(board.run().fault);
  board.core.reset();
  board.core.writeWord(board.address("scenario"), 99);  // main does nothing and returns
  const RunResult result = board.run();
  ASSERT_FALSE(result.fault) << result.fault->describe();
  EXPECT_EQ(board.values(), std::vector<std::uint32_t>{testing::kFinished});
}

}  // namespace
}  // namespace tarvik::board::isa
