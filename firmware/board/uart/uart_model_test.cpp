// The UART model on its own clock: frame timing without drift, the bit edges of the TX and RX
// lines, the transmit queue, and what the receive holding buffer keeps or loses.
#include "uart.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "serial_timing.h"
#include "uart_test_recorder.h"

namespace tarvik::board {
namespace {

using uart_testing::ArrivedByte;
using uart_testing::LineEdge;
using uart_testing::SerialByte;
using uart_testing::UartRecorder;

// A start time off the clock's origin, so that edges are seen to count from the frame's start.
constexpr Nanoseconds kStart = 7 * kMicrosecond;

class UartModel : public ::testing::Test {
 protected:
  UartModel() { clock.advanceTo(kStart); }

  Scheduler clock;
  UartRecorder recorder{clock, /*wantsEdges=*/true};
  Uart uart{clock, recorder};
};

TEST(UartTiming, BitEdgesCountFromTheEpochWithoutAccumulatingRounding) {
  EXPECT_EQ(uartBitEdge(0, 1), 52'083);
  EXPECT_EQ(uartBitEdge(0, 2), 104'166);
  EXPECT_EQ(uartBitEdge(0, 10), 520'833);
  EXPECT_EQ(uartBitEdge(100, 20), 1'041'766);
  EXPECT_EQ(uartBitEdge(0, 48 * kUartBitsPerFrame), 25'000'000);
  // A day of continuous traffic still computes exactly (no overflow of bits x 1e9).
  EXPECT_EQ(uartBitEdge(0, 24LL * 3600 * kUartBitsPerSecond), 24LL * 3600 * kSecond);
}

struct EdgeCase {
  std::uint8_t byte;
  std::vector<std::pair<Nanoseconds, bool>> edges;  // offset from the start bit, level
};

TEST_F(UartModel, TransmittedByteAnnouncesOnlyItsRealLevelChangesAtItsStart) {
  const std::vector<EdgeCase> cases = {
      {0x55,
       {{0, false},
        {52'083, true},
        {104'166, false},
        {156'250, true},
        {208'333, false},
        {260'416, true},
        {312'500, false},
        {364'583, true},
        {416'666, false},
        {468'750, true}}},
      {0x00, {{0, false}, {468'750, true}}},
      {0xFF, {{0, false}, {52'083, true}}},
      {0x01, {{0, false}, {52'083, true}, {104'166, false}, {468'750, true}}},
      {0x80, {{0, false}, {416'666, true}}},
  };
  uart.setTransmitterEnabled(true);
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "byte 0x" << std::hex << static_cast<int>(c.byte));
    recorder.edges.clear();
    const Nanoseconds start = clock.now();
    uart.transmit(c.byte);
    std::vector<LineEdge> expected;
    for (const auto& [offset, level] : c.edges) {
      expected.push_back(LineEdge{Wire::UartTx, level, start + offset, start});
    }
    EXPECT_EQ(recorder.edges, expected);
    // Leave the line idle a while so that the next byte starts a new epoch.
    clock.advanceTo(start + 2 * kMillisecond);
    EXPECT_TRUE(uart.txIdle());
    EXPECT_EQ(recorder.edges.size(), expected.size()) << "no edge after the stop bit";
  }
}

TEST_F(UartModel, BackToBackBytesShareOneEpoch) {
  uart.setTransmitterEnabled(true);
  uart.transmit(0x00);
  uart.transmit(0x01);
  clock.advanceTo(kStart + 2 * kMillisecond);
  const std::vector<LineEdge> expected = {
      {Wire::UartTx, false, kStart, kStart},
      {Wire::UartTx, true, kStart + 468'750, kStart},
      {Wire::UartTx, false, kStart + 520'833, kStart + 520'833},
      {Wire::UartTx, true, kStart + 572'916, kStart + 520'833},
      // Bit 12 of the run, not bit 2 of a byte starting at a rounded byte time (624'999).
      {Wire::UartTx, false, kStart + 625'000, kStart + 520'833},
      {Wire::UartTx, true, kStart + 989'583, kStart + 520'833},
  };
  EXPECT_EQ(recorder.edges, expected);
  EXPECT_EQ(recorder.sent, (std::vector<SerialByte>{{0x00, kStart + 520'833}, {0x01, kStart + 1'041'666}}));
}

TEST_F(UartModel, QueueHoldsFourBytesCountingTheOneOnTheLine) {
  uart.setTransmitterEnabled(true);
  for (std::uint8_t byte : {'a', 'b', 'c', 'd'}) {
    ASSERT_TRUE(uart.txHasRoom());
    uart.transmit(byte);
  }
  EXPECT_FALSE(uart.txHasRoom());
  EXPECT_EQ(uart.txQueued(), 4u);
  clock.advanceTo(kStart + 520'832);
  EXPECT_FALSE(uart.txHasRoom()) << "the first byte is still on the line";
  clock.advanceTo(kStart + 520'833);
  EXPECT_TRUE(uart.txHasRoom());
  EXPECT_EQ(uart.txQueued(), 3u);
  uart.transmit('e');
  EXPECT_THROW(uart.transmit('f'), std::logic_error);
}

TEST_F(UartModel, DisablingTheTransmitterLetsTheByteOnTheLineFinishAndHoldsTheRest) {
  uart.setTransmitterEnabled(true);
  uart.transmit('a');
  uart.transmit('b');
  uart.setTransmitterEnabled(false);
  clock.advanceTo(kStart + 5 * kMillisecond);
  EXPECT_EQ(recorder.sent, (std::vector<SerialByte>{{'a', kStart + 520'833}}));
  EXPECT_EQ(uart.txQueued(), 1u);
  EXPECT_FALSE(uart.txIdle());
  uart.setTransmitterEnabled(true);
  clock.advanceTo(kStart + 10 * kMillisecond);
  EXPECT_EQ(recorder.sent.back(), (SerialByte{'b', kStart + 5 * kMillisecond + 520'833}));
  EXPECT_TRUE(uart.txIdle());
}

TEST_F(UartModel, EdgesAreNotAnnouncedToObserversThatDoNotWantThem) {
  UartRecorder quiet{clock, /*wantsEdges=*/false};
  Uart silentUart{clock, quiet};
  silentUart.setTransmitterEnabled(true);
  silentUart.setReceiverEnabled(true);
  silentUart.transmit(0x55);
  silentUart.receiveFramingError();
  const std::array<std::uint8_t, 1> bytes = {0x55};
  silentUart.receive(bytes);
  clock.advanceTo(kStart + 5 * kMillisecond);
  EXPECT_TRUE(quiet.edges.empty());
  EXPECT_EQ(quiet.sent.size(), 1u);
  EXPECT_EQ(quiet.received.size(), 2u);
}

TEST_F(UartModel, SixBytesUnreadGiveFourHeldAndTwoLostEachAtTheEndOfItsStopBit) {
  uart.setReceiverEnabled(true);
  const std::array<std::uint8_t, 6> bytes = {'1', '2', '3', '4', '5', '6'};
  uart.receive(bytes);
  EXPECT_EQ(uart.receiveIdleAt(), kStart + 3'125'000);
  clock.advanceTo(kStart + 10 * kMillisecond);
  const std::vector<ArrivedByte> expected = {
      {'1', RxOutcome::Held, kStart + 520'833},   {'2', RxOutcome::Held, kStart + 1'041'666},
      {'3', RxOutcome::Held, kStart + 1'562'500}, {'4', RxOutcome::Held, kStart + 2'083'333},
      {'5', RxOutcome::Lost, kStart + 2'604'166}, {'6', RxOutcome::Lost, kStart + 3'125'000},
  };
  EXPECT_EQ(recorder.received, expected);
  ASSERT_EQ(uart.rxHeld(), 4u);
  for (std::uint8_t byte : {'1', '2', '3', '4'}) {
    const auto held = uart.takeReceived();
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->data, byte);
    EXPECT_FALSE(held->framingError);
  }
  EXPECT_FALSE(uart.takeReceived().has_value());
}

TEST_F(UartModel, BytesArrivingWhileTheReceiverIsOffAreLost) {
  const std::array<std::uint8_t, 2> bytes = {'x', 'y'};
  uart.receive(bytes);
  clock.advanceTo(kStart + 5 * kMillisecond);
  EXPECT_EQ(uart.rxHeld(), 0u);
  ASSERT_EQ(recorder.received.size(), 2u);
  EXPECT_EQ(recorder.received[0].outcome, RxOutcome::Lost);
  EXPECT_EQ(recorder.received[1].outcome, RxOutcome::Lost);
}

TEST_F(UartModel, LaterBytesQueueBehindThoseStillArriving) {
  uart.setReceiverEnabled(true);
  const std::array<std::uint8_t, 3> first = {'a', 'b', 'c'};
  const std::array<std::uint8_t, 2> second = {'d', 'e'};
  uart.receive(first);
  EXPECT_EQ(uart.receiveIdleAt(), kStart + 1'562'500);
  clock.advanceTo(kStart + 600 * kMicrosecond);
  uart.receive(second);
  EXPECT_EQ(uart.receiveIdleAt(), kStart + 2'604'166) << "one run of five frames from the first start bit";
  clock.advanceTo(kStart + 10 * kMillisecond);
  EXPECT_EQ(uart.receiveIdleAt(), kStart + 2'604'166);
  ASSERT_EQ(recorder.received.size(), 5u);
  EXPECT_EQ(recorder.received[4].at, kStart + 2'604'166);
  // After an idle spell the next byte starts at once.
  uart.receive(std::span(second).first(1));
  EXPECT_EQ(uart.receiveIdleAt(), kStart + 10 * kMillisecond + 520'833);
}

TEST_F(UartModel, FramingErrorHoldsTheLineLowThroughItsStopBit) {
  uart.setReceiverEnabled(true);
  uart.receiveFramingError();
  const std::array<std::uint8_t, 1> allOnes = {0xFF};
  uart.receive(allOnes);
  uart.receiveFramingError();
  clock.advanceTo(kStart + 5 * kMillisecond);
  const std::vector<LineEdge> expected = {
      {Wire::UartRx, false, kStart, kStart},
      // The low stop bit runs straight into the next start bit: no edge between the frames.
      {Wire::UartRx, true, kStart + 572'916, kStart + 520'833},
      {Wire::UartRx, false, kStart + 1'041'666, kStart + 1'041'666},
      // The line only returns high once the faulty stop bit is over.
      {Wire::UartRx, true, kStart + 1'562'500, kStart + 1'562'500},
  };
  EXPECT_EQ(recorder.edgesOn(Wire::UartRx), expected);
  EXPECT_EQ(recorder.received[0].outcome, RxOutcome::HeldWithError);
  EXPECT_EQ(recorder.received[1].outcome, RxOutcome::Held);
  EXPECT_EQ(recorder.received[2].outcome, RxOutcome::HeldWithError);
}

TEST_F(UartModel, AnnouncesBothLinesIdleHigh) {
  uart.announceLines();
  const std::vector<LineEdge> expected = {{Wire::UartTx, true, kStart, kStart}, {Wire::UartRx, true, kStart, kStart}};
  EXPECT_EQ(recorder.edges, expected);
}

}  // namespace
}  // namespace tarvik::board
