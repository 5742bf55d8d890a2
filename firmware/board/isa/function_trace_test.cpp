// Function entries and returns followed on the core from the blocks it runs, for every shape of
// call a program makes (testdata/functions.s).
#include "function_trace.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "isa_test_support.h"

namespace tarvik::board::isa {
namespace {

using ::testing::ElementsAreArray;
using testing::TestBoard;

TEST(FunctionTrace, FollowsCallsRecursionTailCallsLoopsAndHandlers) {
  TestBoard board("functions");
  std::vector<std::string> reports;
  FunctionTrace trace(board.core.image(), [&](std::string_view function, bool entered) {
    reports.push_back(std::string(entered ? "enter " : "return from ") + std::string(function));
  });
  const std::uint32_t spinning = board.address("attendre_drapeau");
  bool requested = false;
  board.core.onBlockStarting([&](std::uint32_t address, std::uint32_t size) {
    trace.blockStarting(address, size, board.core.readRegister(CoreRegister::Lr),
                        board.core.readRegister(CoreRegister::Sp));
    // Taken at the next block: the spin's second pass, at the function's first instruction.
    if (address == spinning && !requested) {
      board.core.requestException(16);
      requested = true;
    }
  });
  board.core.onException([&](unsigned /*number*/, bool entered) {
    if (!entered) {
      trace.exceptionReturned();
    }
  });

  const RunResult result = board.run();
  ASSERT_FALSE(result.fault) << result.fault->describe();
  ASSERT_EQ(board.values().back(), testing::kFinished);
  EXPECT_THAT(reports, ElementsAreArray<std::string>({
                           "enter Reset_Handler",
                           "enter feuille",
                           "return from feuille",
                           "enter recursive",
                           "enter recursive",
                           "enter recursive",
                           "return from recursive",
                           "return from recursive",
                           "return from recursive",
                           // The tail-called function returns to its caller's caller, for both.
                           "enter relais",
                           "enter feuille",
                           "return from feuille",
                           "return from relais",
                           // Three passes through its first instruction, one call.
                           "enter boucle_trois_fois",
                           "return from boucle_trois_fois",
                           "enter attendre_drapeau",
                           "enter Irq0_Handler",
                           "enter lever_drapeau",
                           "return from lever_drapeau",
                           "return from Irq0_Handler",
                           // Back at its first instruction, still in the same call.
                           "return from attendre_drapeau",
                       }));
}

}  // namespace
}  // namespace tarvik::board::isa
