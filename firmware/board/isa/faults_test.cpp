// Faults of the image end the run with their kind, the instruction, its function, the address
// involved and the registers as the instruction left them, and never the host
// (testdata/faults.c and faults_asm.s, one scenario per run).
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
  // r0 and r1 as faults_asm.s sets them before the faulting instruction, where it does.
  std::optional<std::uint32_t> r0;
  std::optional<std::uint32_t> r1;
};

TEST(Faults, EndTheRunNamingKindInstructionFunctionAddressAndRegisters) {
  const auto none = std::nullopt;
  const FaultCase cases[] = {
      {0, "access outside flash, RAM and the gate", "lit_hors_carte_ici", "lit_hors_carte", 0x30000000, 0x30000000, 3},
      {1, "access outside flash, RAM and the gate", "ecrit_hors_carte_ici", "ecrit_hors_carte", 0x1FFFFFFC, 7,
       0x1FFFFFFC},
      {2, "write to flash", "ecrit_flash_ici", "ecrit_flash", 0x104, 7, 0x100},
      {3, "undefined instruction", "instruction_indefinie_ici", "instruction_indefinie", none, 2, none},
      {5, "gate fault: a read of the gate, which is write-only", "lit_la_porte_ici", "lit_la_porte", kGate.base, 1,
       kGate.base},
      {6, "hard fault: branch to an address without the Thumb bit", "lit_hors_carte", "lit_hors_carte", none, none,
       none},
      {7, "execution outside flash and RAM", "", "", 0x30000000, 0x30000001, none},
      {8, "hard fault: SVC (supervisor calls are not used on this board)", "appel_superviseur_ici", "appel_superviseur",
       none, 1, none},
      {9, "gate fault: call block refused", "porte_refusee_ici", "porte_refusee", none, 0xFA17, kGate.base},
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
    const auto reg = [&](CoreRegister r) { return fault.registers[static_cast<std::size_t>(r)]; };
    EXPECT_EQ(reg(CoreRegister::Pc), fault.pc) << "scenario " << c.scenario;
    EXPECT_TRUE(kRam.contains(reg(CoreRegister::Sp) - 4, 4)) << "scenario " << c.scenario;
    if (c.r0) {
      EXPECT_EQ(reg(CoreRegister::R0), *c.r0) << "scenario " << c.scenario;
    }
    if (c.r1) {
      EXPECT_EQ(reg(CoreRegister::R1), *c.r1) << "scenario " << c.scenario;
    }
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
