// The emulated processor running test programs built for the target: reset from the vector
// table, results of integer and software floating-point code read back from RAM, cycles charged
// per the table, the stack's high-water mark, stopping and going on, and bounded memory access.
#include "emulated_cortex_m3.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "isa_test_support.h"
#include "memory_map.h"

namespace tarvik::board::isa {
namespace {

using testing::kFinished;
using testing::TestBoard;

TEST(EmulatedCortexM3, ResetsFromTheVectorTableWithPrimaskAsTheBoardSays) {
  for (const bool primaskAtReset : {true, false}) {
    TestBoard board("arith", CoreOptions{.primaskAtReset = primaskAtReset});
    EXPECT_EQ(board.core.readRegister(CoreRegister::Sp), board.address("__tarvik_stack_top"));
    EXPECT_EQ(board.core.readRegister(CoreRegister::Pc), board.address("Reset_Handler"));
    EXPECT_EQ(board.core.readRegister(CoreRegister::Ipsr), 0u);
    EXPECT_EQ(board.core.primask(), primaskAtReset);
    EXPECT_FALSE(board.core.inException());
  }
}

TEST(EmulatedCortexM3, RunsAnArithmeticLoopAndLeavesItsResultsInRam) {
  TestBoard board("arith");
  const RunResult result = board.run();
  ASSERT_FALSE(result.fault) << result.fault->describe();
  EXPECT_EQ(board.values(), std::vector<std::uint32_t>{kFinished});
  EXPECT_EQ(board.word("somme_carres"), 338350u) << "sum of the squares of 1 to 100";
  EXPECT_EQ(board.word("crc"), 0xCBF43926u) << "CRC-32 of \"123456789\", from initialised data";
  EXPECT_GT(board.core.cycles(), 1000u);
}

TEST(EmulatedCortexM3, ConvertsFloatsToIntegersInSoftwareOnTheTarget) {
  struct Conversion {
    float x;
    int expected;  // (int)(x * 3.3f) in single precision, truncated toward zero
  };
  const Conversion table[] = {{0.0f, 0}, {1.0f, 3},      {10.0f, 33},  {-1.5f, -4},     {0.3f, 0},
                              {2.5f, 8}, {100.25f, 330}, {-7.9f, -26}, {1234.5f, 4073}, {0.9999f, 3}};
  TestBoard board("softfloat");
  const RunResult result = board.run();
  ASSERT_FALSE(result.fault) << result.fault->describe();
  for (std::uint32_t i = 0; i < std::size(table); ++i) {
    volatile float x = table[i].x;
    volatile float product = x * 3.3f;
    ASSERT_EQ(static_cast<int>(product), table[i].expected) << "the table itself, for " << table[i].x;
    EXPECT_EQ(static_cast<std::int32_t>(board.word("sorties", i)), table[i].expected) << "x = " << table[i].x;
  }
}

TEST(EmulatedCortexM3, ChargesTheCyclesOfTheTableBlockByBlock) {
  // testdata/cycles.s: the first block is 40 cycles, the second 6 up to its gate store; the loop
  // runs its block of 2 four more times, each of the 4 taken branches refilling 2 more; the last
  // block is 5. The block after the last store is never run: the run stops before it.
  TestBoard board("cycles");
  std::vector<std::uint64_t> charges;
  board.core.onCycles([&](std::uint64_t cycles) { charges.push_back(cycles); });
  const RunResult result = board.run();
  ASSERT_FALSE(result.fault) << result.fault->describe();
  ASSERT_EQ(board.gate.size(), 2u);
  EXPECT_EQ(board.gate[0].value, 1u);
  EXPECT_EQ(board.gate[0].cycles, 40u + 6u);
  EXPECT_EQ(board.gate[1].value, kFinished);
  EXPECT_EQ(board.gate[1].cycles, 46u + 4 * 2 + 4 * 2 + 5);
  EXPECT_EQ(board.core.cycles(), 67u);
  EXPECT_EQ(board.core.instructions(), 16u + 6u + 4 * 2 + 3);
  EXPECT_EQ(charges, (std::vector<std::uint64_t>{40, 6, 2, 2, 2, 2, 2, 2, 2, 2, 5}))
      << "a block's cost, then the refill of its taken branch when the next block is elsewhere";
}

TEST(EmulatedCortexM3, MeasuresTheStackHighWaterMark) {
  TestBoard board("stack");
  EXPECT_EQ(board.core.stackHighWaterMark(), 0u);
  ASSERT_FALSE(board.run().fault);
  EXPECT_EQ(board.core.stackHighWaterMark(), 256u);
  EXPECT_EQ(board.core.stackSize(), 2048u);
  board.core.reset();
  EXPECT_EQ(board.core.stackHighWaterMark(), 0u) << "reset paints the stack again";
}

TEST(EmulatedCortexM3, StopsFromACallbackAndGoesOnWhenRunAgain) {
  TestBoard board("arith");
  std::uint64_t spent = 0;
  board.core.onCycles([&](std::uint64_t cycles) {
    spent += cycles;
    if (spent >= 500 && spent - cycles < 500) {
      board.core.stop();
    }
  });
  RunResult first = board.run();
  ASSERT_FALSE(first.fault);
  EXPECT_TRUE(board.gate.empty()) << "stopped before the end";
  EXPECT_GE(spent, 500u);
  const RunResult second = board.run();
  ASSERT_FALSE(second.fault) << second.fault->describe();
  EXPECT_EQ(board.values(), std::vector<std::uint32_t>{kFinished});
  EXPECT_EQ(board.word("somme_carres"), 338350u);
  EXPECT_EQ(board.word("crc"), 0xCBF43926u);
}

TEST(EmulatedCortexM3, AnExceptionThrownByACallbackEndsTheRunAndComesOutOfRun) {
  TestBoard board("arith");
  board.core.onCycles([&](std::uint64_t) { throw std::runtime_error("le modèle a refusé"); });
  EXPECT_THROW(
      {
        try {
          board.run();
        } catch (const std::runtime_error& error) {
          EXPECT_STREQ(error.what(), "le modèle a refusé");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_THROW(board.run(), std::logic_error) << "the run cannot go on";
}

TEST(EmulatedCortexM3, ReadsAndWritesTargetMemoryWithinBounds) {
  TestBoard board("arith");
  const std::uint32_t somme = board.address("somme_carres");
  board.core.writeWord(somme, 0x11223344);
  EXPECT_EQ(board.core.readWord(somme), 0x11223344u);
  EXPECT_EQ(board.core.readMemory(somme, 2), (std::vector<std::uint8_t>{0x44, 0x33}));
  EXPECT_EQ(board.core.readWord(0), board.address("__tarvik_stack_top")) << "flash is readable";

  EXPECT_THROW((void)board.core.readMemory(kRam.end() - 2, 4), std::out_of_range) << "past the end of RAM";
  EXPECT_THROW((void)board.core.readMemory(kGate.base, 4), std::out_of_range) << "the gate is not memory";
  EXPECT_THROW(board.core.writeWord(kFlash.base + 0x100, 1), std::out_of_range) << "flash is not written";
  EXPECT_THROW(board.core.writeWord(kRam.base - 4, 1), std::out_of_range);

  const std::vector<std::uint8_t> text = {'o', 'u', 'i', 0};
  board.core.writeMemory(somme, text);
  EXPECT_EQ(board.core.readText(somme, 10), "oui");
  EXPECT_EQ(board.core.readText(somme, 3), "oui") << "3 characters and the NUL";
  EXPECT_EQ(board.core.readText(somme, 2), std::nullopt) << "no NUL within 3 bytes";
  EXPECT_EQ(board.core.readText(kRam.end() - 1, 10), std::nullopt) << "runs off the end of RAM";
  EXPECT_EQ(board.core.readText(0x30000000, 10), std::nullopt);
}

}  // namespace
}  // namespace tarvik::board::isa
