// I2C_1 as the images use it: the status code of every operation in every situation that
// matters, the status bits, the bus time each operation waits for, and the bounded wait on a
// bus held low.
#include <functional>

#include "backend/i2c_component.h"
#include "i2c_test_support.h"

namespace tarvik::board {
namespace {

using testing::I2cBoardTest;
using testing::kRead;
using testing::kThermometer;
using testing::kWrite;

// An address that no device on the bus answers; with the write bit it goes out as 0x50 shifted
// left, 0xA0, as the closing-stop transcript shows.
constexpr uint8 kNobody = 0x50;

// One row of the status table. arrange prepares a fresh board after I2C_1_Start, act runs the
// operation under check, and expected is the status code it must return.
struct StatusCase {
  const char* situation;
  std::function<void(VirtualBoard&)> arrange;
  std::function<uint8()> act;
  uint8 expected;
};

// A failed ASSERT here returns only from this helper, but it is still reported as a failure of the
// case.
void openWrite(VirtualBoard&) { ASSERT_EQ(I2C_1_MasterSendStart(kThermometer, kWrite), 0u); }

TEST(I2cComponentStatus, EachOperationAnswersWithTheCodeOfItsSituation) {
  const auto start = [] { return I2C_1_MasterSendStart(kThermometer, kWrite); };
  const auto write = [] { return I2C_1_MasterWriteByte(0xEE); };
  const auto restart = [] { return I2C_1_MasterSendRestart(kThermometer, kRead); };
  const auto stop = [] { return I2C_1_MasterSendStop(); };
  const auto nothing = [](VirtualBoard&) {};
  // The codes follow the component: 0 done, 1 bus busy after the wait bound, 2 not ready, 3 not
  // acknowledged.
  const std::vector<StatusCase> cases = {
      {"start to the thermometer", nothing, start, 0},
      {"start with a transfer open", openWrite, start, 2},
      {"start to an address no one answers", nothing, [] { return I2C_1_MasterSendStart(kNobody, kWrite); }, 3},
      {"start with the thermometer absent", [](VirtualBoard& b) { b.i2c.ds1621.setAbsent(true); }, start, 3},
      {"start with the bus held low", [](VirtualBoard& b) { b.i2c.master.setBusHeldLow(true); }, start, 1},
      {"start with the block stopped", [](VirtualBoard&) { I2C_1_Stop(); }, start, 2},
      {"write with no transfer open", nothing, write, 2},
      {"write acknowledged", openWrite, write, 0},
      {"write not acknowledged",
       [](VirtualBoard& b) {
         // Byte 0 of the transfer is the address, which is still acknowledged; byte 1 is the first
         // written byte, the one act sends.
         b.i2c.ds1621.setNackAtByte(1);
         openWrite(b);
       },
       write, 3},
      {"write with the bus held low",
       [](VirtualBoard& b) {
         openWrite(b);
         // The bus is held low only after the start, so the start itself succeeds and only the
         // write meets the held bus.
         b.i2c.master.setBusHeldLow(true);
       },
       write, 1},
      {"restart with no transfer open", nothing, restart, 2},
      {"restart acknowledged", openWrite, restart, 0},
      {"restart to an address no one answers", openWrite, [] { return I2C_1_MasterSendRestart(kNobody, kRead); }, 3},
      {"stop with no transfer open", nothing, stop, 2},
      {"stop closing a transfer", openWrite, stop, 0},
      {"stop with the bus held low",
       [](VirtualBoard& b) {
         openWrite(b);
         b.i2c.master.setBusHeldLow(true);
       },
       stop, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    // Each case gets its own board, so no open transfer, fault or status bit carries into the next
    // case.
    ScopedBoard board;
    I2C_1_Start();
    c.arrange(*board);
    EXPECT_EQ(c.act(), c.expected);
  }
}

TEST(I2cComponentStatus, ReadingWithNoTransferOpenGivesZeroAndTouchesNoLine) {
  ScopedBoard board;
  // The recorder is detached before the end of the test, because it is declared after the board
  // and so is destroyed first.
  testing::BusRecorder recorder(board->scheduler, true);
  board->observers.attach(&recorder);
  I2C_1_Start();
  // A read with no transfer open returns 0 before asking the master for anything, so the recorder
  // sees no step and no edge.
  EXPECT_EQ(I2C_1_MasterReadByte(1), 0u);
  EXPECT_TRUE(recorder.steps.empty());
  EXPECT_TRUE(recorder.edges.empty());
  board->observers.detach(&recorder);
}

class I2cComponentTest : public I2cBoardTest {};

TEST_F(I2cComponentTest, AnAddressNoOneAnswersClosesTheTransferWithAStop) {
  EXPECT_EQ(I2C_1_MasterSendStart(kNobody, kWrite), 3u);
  // The refused 0xA0 is followed by the component's own stop, so the next start is accepted
  // instead of answering 2.
  EXPECT_EQ(recorder().transcript(), "S A0 N | P");
  EXPECT_EQ(I2C_1_MasterSendStart(kThermometer, kWrite), 0u);
}

TEST_F(I2cComponentTest, ClearStatusHandsBackTheBitsGatheredSinceTheLastClear) {
  EXPECT_EQ(I2C_1_MasterClearStatus(), 0u);
  ASSERT_EQ(testing::writeTransfer({0x22}), 0u);
  // A complete write transfer gathers only XFER_DONE, from its stop, and the clear empties the
  // bits.
  EXPECT_EQ(I2C_1_MasterClearStatus(), I2C_1_MSTAT_XFER_DONE);
  EXPECT_EQ(I2C_1_MasterClearStatus(), 0u);

  ASSERT_EQ(I2C_1_MasterSendStart(kNobody, kWrite), 3u);
  // A refused address gathers NACK and, through the automatic stop, XFER_DONE as well.
  EXPECT_EQ(I2C_1_MasterClearStatus(), I2C_1_MSTAT_NACK | I2C_1_MSTAT_XFER_DONE);

  ASSERT_EQ(I2C_1_MasterSendStart(kThermometer, kWrite), 0u);
  board().i2c.master.setBusHeldLow(true);
  ASSERT_EQ(I2C_1_MasterWriteByte(0xEE), 1u);
  // A timed-out write gathers TIMEOUT alone, with no XFER_DONE, since no stop follows it.
  EXPECT_EQ(I2C_1_MasterClearStatus(), I2C_1_MSTAT_TIMEOUT);
}

TEST_F(I2cComponentTest, EachOperationWaitsForItsBusTime) {
  // One processor operation (1 us) plus the bus time; the first start follows the bus free time
  // of the stop before it.
  struct Timed {
    const char* operation;
    std::function<uint8()> act;
    Nanoseconds takes;
  };
  // Each figure is the 1 µs operation plus bus time: 90 µs for a byte, 95 µs for a start with its
  // address, 105 µs for a repeated start and 10 µs for a stop. The start right after the stop
  // takes 100 µs against 96 µs, which is the free time that stop leaves. The final start finds the
  // transfer open and answers at once.
  const std::vector<Timed> sequence = {
      {"start and address", [] { return I2C_1_MasterSendStart(kThermometer, kWrite); }, 96 * kMicrosecond},
      {"byte written", [] { return I2C_1_MasterWriteByte(0xAA); }, 91 * kMicrosecond},
      {"repeated start and address", [] { return I2C_1_MasterSendRestart(kThermometer, kRead); }, 106 * kMicrosecond},
      {"byte read", [] { return I2C_1_MasterReadByte(1); }, 91 * kMicrosecond},
      {"last byte read", [] { return I2C_1_MasterReadByte(0); }, 91 * kMicrosecond},
      {"stop", [] { return I2C_1_MasterSendStop(); }, 11 * kMicrosecond},
      {"start right after a stop", [] { return I2C_1_MasterSendStart(kThermometer, kWrite); }, 100 * kMicrosecond},
      {"start with a transfer open answers at once", [] { return I2C_1_MasterSendStart(kThermometer, kWrite); },
       kMicrosecond},
  };
  for (const auto& step : sequence) {
    SCOPED_TRACE(step.operation);
    const Nanoseconds before = now();
    step.act();
    // Each step is timed from the end of the one before it, so the steps run as one continuous
    // transfer.
    EXPECT_EQ(now() - before, step.takes);
  }
}

TEST_F(I2cComponentTest, ABusHeldLowEndsTheOperationAfterTheWaitBound) {
  ASSERT_EQ(I2C_1_MasterSendStart(kThermometer, kWrite), 0u);
  board().i2c.master.setBusHeldLow(true);
  const Nanoseconds before = now();
  EXPECT_EQ(I2C_1_MasterWriteByte(0xEE), 1u);
  // The write returns after 1 µs plus kI2cWaitBound with code 1, and the byte never reaches the
  // thermometer, which is therefore not converting.
  EXPECT_EQ(now() - before, kMicrosecond + kI2cWaitBound);
  EXPECT_EQ(recorder().transcript(), "S 90 A | timeout");
  EXPECT_FALSE(board().i2c.ds1621.converting());

  // The transfer is closed: a stop has nothing to close, and a start waits on the bus again.
  EXPECT_EQ(I2C_1_MasterSendStop(), 2u);
  // The abandoned transfer is closed, so a stop answers 2, and a new start waits out the bound
  // again on the still-held bus and answers 1.
  EXPECT_EQ(I2C_1_MasterSendStart(kThermometer, kWrite), 1u);
  board().i2c.master.setBusHeldLow(false);
  EXPECT_EQ(testing::writeTransfer({0xEE}), 0u);
  EXPECT_TRUE(board().i2c.ds1621.converting());
  // The hold is noted once when it is set and once when it is released.
  EXPECT_EQ(recorder().notes,
            (std::vector<std::string>{"i2c bus held low: SCL stuck at 0", "i2c bus released: SCL free"}));
}

TEST_F(I2cComponentTest, AShortHoldStretchesTheByteByTheTimeHeld) {
  ASSERT_EQ(I2C_1_MasterSendStart(kThermometer, kWrite), 0u);
  auto& master = board().i2c.master;
  const auto hold = board().scheduler.addEvent("hold", [&master] { master.setBusHeldLow(true); });
  const auto letGo = board().scheduler.addEvent("let go", [&master] { master.setBusHeldLow(false); });
  const Nanoseconds before = now();
  board().scheduler.schedule(hold, before + 30 * kMicrosecond);
  board().scheduler.schedule(letGo, before + 3 * kMillisecond);
  EXPECT_EQ(I2C_1_MasterWriteByte(0xEE), 0u);
  // The hold from 30 µs to 3 ms stretches the 91 µs write by the 2970 µs held, 3061 µs in all.
  // That is still under the bound, so the write succeeds and the thermometer starts converting.
  EXPECT_EQ(now() - before, 91 * kMicrosecond + 3 * kMillisecond - 30 * kMicrosecond);
  EXPECT_TRUE(board().i2c.ds1621.converting());
}

// These are globals because the handler is a plain function with no arguments, so nothing can be
// captured; the count is reset before use.
int handlerEntries = 0;
Nanoseconds handlerEnteredAt = 0;
void countEntry() {
  ++handlerEntries;
  handlerEnteredAt = currentBoard().now();
}

TEST_F(I2cComponentTest, InterruptsAreTakenWhileMainWaitsForAByte) {
  handlerEntries = 0;
  board().interrupts.setHandler(IrqLine::Timer1, countEntry);
  board().interrupts.enable(IrqLine::Timer1);
  board().interrupts.setGlobalEnable(true);
  ASSERT_EQ(I2C_1_MasterSendStart(kThermometer, kWrite), 0u);
  const auto request = board().scheduler.addEvent("request", [this] { board().interrupts.raise(IrqLine::Timer1); });
  const Nanoseconds before = now();
  board().scheduler.schedule(request, before + 40 * kMicrosecond);
  EXPECT_EQ(I2C_1_MasterWriteByte(0xEE), 0u);
  EXPECT_EQ(handlerEntries, 1);
  // The request raised at 40 µs is taken at 41 µs, inside the write's 91 µs bus wait, so main
  // waiting for a byte does not hold interrupts back.
  EXPECT_EQ(handlerEnteredAt, before + 41 * kMicrosecond);
}

}  // namespace
}  // namespace tarvik::board
