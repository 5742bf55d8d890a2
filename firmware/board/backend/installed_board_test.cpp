// The component implementations reach the processor and their own state through the installed
// board, whichever processor runs the firmware: one that runs its handlers as something other
// than host functions and ends a run its own way takes the requests the components leave pending
// and ends their waits; boards installed one inside another each keep their own state.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "CyLib.h"
#include "I2C_1.h"
#include "ISR_1.h"
#include "ISR_COMPTEUR.h"
#include "LED2.h"
#include "virtual_board/virtual_board.h"

namespace {
int hostTimerHandlerRuns = 0;
}  // namespace

// The image's handler as host code: a processor that runs handlers otherwise must not call it.
void ISR_1_Interrupt(void) { ++hostTimerHandlerRuns; }

namespace tarvik::board {
namespace {

// Stands for an emulated core: it records the lines whose handlers it was asked to run, charges
// nothing for their entry, and ends a run with its own exception.
class RecordingProcessor final : public VirtualProcessor {
 public:
  struct Ended {};
  using VirtualProcessor::VirtualProcessor;
  std::vector<IrqLine> handled;

 protected:
  void runHandler(IrqLine line) override { handled.push_back(line); }
  [[noreturn]] void endRun() override { throw Ended{}; }
};

class BoardProcessor : public ::testing::Test {
 protected:
  void SetUp() override {
    hostTimerHandlerRuns = 0;
    auto processor = std::make_unique<RecordingProcessor>(board->scheduler, board->interrupts);
    recording = processor.get();
    board->replaceProcessor(std::move(processor));
  }

  ScopedBoard board;
  RecordingProcessor* recording = nullptr;
};

TEST_F(BoardProcessor, PendingRequestsAreHandedToTheBoardsProcessorInLineOrder) {
  ISR_1_Start();
  ISR_COMPTEUR_Start();
  ISR_1_SetPending();
  ISR_COMPTEUR_SetPending();
  EXPECT_TRUE(recording->handled.empty());
  CyGlobalIntEnable();
  EXPECT_EQ(recording->handled, (std::vector<IrqLine>{IrqLine::Compteur, IrqLine::Timer1}));
  EXPECT_EQ(hostTimerHandlerRuns, 0);
  // Five operations; the handlers' entries are the processor's to charge, and this one charges none.
  EXPECT_EQ(board->now(), 5 * VirtualProcessor::kOperationCost);
}

TEST_F(BoardProcessor, TheGlobalSwitchActsBeforeItsOperationIsCharged) {
  board->interrupts.enable(IrqLine::Timer1);
  board->interrupts.setGlobalEnable(true);
  board->interrupts.raise(IrqLine::Timer1);
  CyGlobalIntDisable();
  EXPECT_TRUE(recording->handled.empty());
  EXPECT_TRUE(board->interrupts.isPending(IrqLine::Timer1));
  CyGlobalIntEnable();
  EXPECT_EQ(recording->handled, std::vector<IrqLine>{IrqLine::Timer1});
}

TEST_F(BoardProcessor, ARunEndsTheBoardsProcessorsWayInOperationsAndWaits) {
  const auto end = board->scheduler.addEvent("end", [this] { board->context().requestStop(); });
  board->scheduler.schedule(end, 2500 * kMicrosecond);
  // A busy wait ends at the event that stopped the run, the next operation at once.
  EXPECT_THROW(CyDelay(10), RecordingProcessor::Ended);
  EXPECT_EQ(board->now(), 2500 * kMicrosecond);
  EXPECT_THROW(LED2_Write(1), RecordingProcessor::Ended);
  EXPECT_FALSE(board->pins.level(Wire::LED2));
}

TEST(BoardProcessorReplacement, IsRefusedOnceTheFirmwareHasRun) {
  struct Case {
    const char* what;
    void (*act)(VirtualBoard&);
  };
  const Case cases[] = {
      {"an operation charged", [](VirtualBoard&) { LED2_Write(1); }},
      {"a stop requested", [](VirtualBoard& board) { board.context().requestStop(); }},
  };
  for (const Case& c : cases) {
    ScopedBoard board;
    c.act(*board);
    EXPECT_THROW(board->replaceProcessor(std::make_unique<RecordingProcessor>(board->scheduler, board->interrupts)),
                 std::logic_error)
        << c.what;
  }
  ScopedBoard board;
  EXPECT_THROW(board->replaceProcessor(nullptr), std::logic_error);
}

// The component layer's state belongs to its board: a board installed inside another starts from
// reset, and leaving it gives back the outer board as it was, I2C_1 still enabled.
TEST(BoardInstallations, LeavingAnInnerBoardGivesBackTheOuterOneWithItsComponentState) {
  ScopedBoard outer;
  I2C_1_Start();
  {
    ScopedBoard inner;
    EXPECT_EQ(I2C_1_MasterSendStart(0x48, 0), I2C_1_STATUS_NOT_READY);
    EXPECT_EQ(inner->now(), VirtualProcessor::kOperationCost);
  }
  EXPECT_EQ(I2C_1_MasterSendStart(0x48, 0), I2C_1_STATUS_DONE);
  EXPECT_EQ(I2C_1_MasterSendStop(), I2C_1_STATUS_DONE);
  EXPECT_EQ(I2C_1_MasterClearStatus(), I2C_1_MSTAT_XFER_DONE);
}

}  // namespace
}  // namespace tarvik::board
