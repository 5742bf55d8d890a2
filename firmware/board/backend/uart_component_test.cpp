// UART_1 as the images use it on the virtual board: how long strings take to leave, when the
// calls return, what is sent or read before Start, and what GetChar makes of lost, faulty and
// late bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "UART_1.h"
#include "uart/serial_timing.h"
#include "uart/uart_test_recorder.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::board {
namespace {

using uart_testing::UartRecorder;

constexpr Nanoseconds kByteTime = 520'833;

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

class Uart1Component : public ::testing::Test {
 protected:
  Uart1Component() { board->observers.attach(&recorder); }
  ~Uart1Component() override { board->observers.detach(&recorder); }

  Uart& uart() { return board->uart.model; }
  void waitUntil(Nanoseconds at) { board->context().waitUntil(at); }
  void send(std::string_view text) { uart().receive(bytesOf(text)); }
  std::string sentText() const {
    std::string text;
    for (const auto& sent : recorder.sent) text.push_back(static_cast<char>(sent.byte));
    return text;
  }
  // Reads until GetChar gives 0, the way the images poll.
  std::string readAll() {
    std::string text;
    while (const uint8 byte = UART_1_GetChar()) text.push_back(static_cast<char>(byte));
    return text;
  }

  ScopedBoard board;
  UartRecorder recorder{board->scheduler, /*wantsEdges=*/true};
};

TEST_F(Uart1Component, FortyEightBytesTakeExactlyTwentyFiveMilliseconds) {
  UART_1_Start();
  const std::string text = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKL";
  ASSERT_EQ(text.size(), 48u);
  const Nanoseconds firstQueued = board->now() + VirtualProcessor::kOperationCost;
  UART_1_PutString(text.c_str());
  // The 48th byte finds room when the 44th leaves the line.
  EXPECT_EQ(board->now(), firstQueued + uartBitEdge(0, 44 * kUartBitsPerFrame));
  waitUntil(firstQueued + 30 * kMillisecond);

  EXPECT_EQ(sentText(), text);
  const auto txEdges = recorder.edgesOn(Wire::UartTx);
  ASSERT_FALSE(txEdges.empty());
  EXPECT_EQ(txEdges.front().at, firstQueued) << "the first start bit falls when the byte is queued";
  EXPECT_EQ(recorder.sent.back().at - firstQueued, 25 * kMillisecond);
  EXPECT_TRUE(uart().txIdle());
}

TEST(Uart1PutString, ReturnsOnceTheLastByteIsQueued) {
  struct Case {
    std::string_view text;
    Nanoseconds returnsAfter;
  };
  const std::array<Case, 4> cases = {{
      {"A", 0},
      {"ABCD", 0},
      {"ABCDE", kByteTime},
      {"ABCDEF", 1'041'666},
  }};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    ScopedBoard board;
    UART_1_Start();
    const Nanoseconds firstQueued = board->now() + VirtualProcessor::kOperationCost;
    UART_1_PutString(std::string(c.text).c_str());
    EXPECT_EQ(board->now() - firstQueued, c.returnsAfter);
    EXPECT_EQ(board->uart.model.txQueued(), std::min<std::size_t>(c.text.size(), 4));
  }
}

TEST_F(Uart1Component, PutCharWaitsForRoomLikePutString) {
  UART_1_Start();
  UART_1_PutString("ABCD");
  const Nanoseconds firstQueued = board->now();
  UART_1_PutChar('E');
  EXPECT_EQ(board->now(), firstQueued + kByteTime);
  waitUntil(firstQueued + 5 * kMillisecond);
  EXPECT_EQ(sentText(), "ABCDE");
}

TEST_F(Uart1Component, TransmitsOnlyWhileStarted) {
  UART_1_PutString("before");
  UART_1_PutChar('!');
  waitUntil(5 * kMillisecond);
  EXPECT_TRUE(recorder.sent.empty());
  EXPECT_TRUE(recorder.edgesOn(Wire::UartTx).empty());
  EXPECT_TRUE(uart().txIdle());

  UART_1_Start();
  UART_1_PutString("on");
  UART_1_PutChar('!');
  waitUntil(10 * kMillisecond);
  UART_1_Stop();
  UART_1_PutString("after");
  UART_1_PutChar('?');
  waitUntil(20 * kMillisecond);
  EXPECT_EQ(sentText(), "on!");

  UART_1_Start();
  UART_1_PutChar('+');
  waitUntil(25 * kMillisecond);
  EXPECT_EQ(sentText(), "on!+") << "a second Start enables the link again";
}

TEST_F(Uart1Component, UnreadBytesBeyondFourAreLostAndTheRestReadInOrder) {
  UART_1_Start();
  send("123456");
  waitUntil(uart().receiveIdleAt());
  EXPECT_EQ(readAll(), "1234");
  ASSERT_EQ(recorder.received.size(), 6u);
  EXPECT_EQ(recorder.received[4].outcome, RxOutcome::Lost);
  EXPECT_EQ(recorder.received[5].outcome, RxOutcome::Lost);
}

TEST_F(Uart1Component, AByteWithAFramingErrorReadsAsZeroAndTheNextFollows) {
  UART_1_Start();
  uart().receiveFramingError('X');
  send("B");
  waitUntil(uart().receiveIdleAt());
  EXPECT_EQ(UART_1_GetChar(), 0);
  EXPECT_EQ(UART_1_GetChar(), 'B');
  EXPECT_EQ(UART_1_GetChar(), 0);
}

TEST_F(Uart1Component, BytesArrivingBeforeStartAreLost) {
  send("AB");
  waitUntil(uart().receiveIdleAt());
  UART_1_Start();
  EXPECT_EQ(UART_1_GetChar(), 0);
  send("C");
  waitUntil(uart().receiveIdleAt());
  EXPECT_EQ(readAll(), "C");
}

TEST_F(Uart1Component, EachByteCanBeReadFromTheEndOfItsStopBit) {
  UART_1_Start();
  const Nanoseconds start = board->now();
  send("xyz");
  for (std::int64_t n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    const Nanoseconds heldAt = start + uartBitEdge(0, n * kUartBitsPerFrame);
    // GetChar charges its operation first, then reads: these calls read at heldAt - 1 and heldAt.
    waitUntil(heldAt - VirtualProcessor::kOperationCost - 1);
    EXPECT_EQ(UART_1_GetChar(), 0);
    waitUntil(heldAt - VirtualProcessor::kOperationCost);
    EXPECT_EQ(UART_1_GetChar(), "xyz"[n - 1]);
  }
}

TEST_F(Uart1Component, ClearingTheBuffersLeavesTheHardwareAlone) {
  UART_1_Start();
  send("R");
  waitUntil(uart().receiveIdleAt());
  UART_1_PutString("WXYZ");
  UART_1_ClearTxBuffer();
  UART_1_ClearRxBuffer();
  EXPECT_EQ(uart().txQueued(), 4u);
  EXPECT_EQ(UART_1_GetChar(), 'R');
  waitUntil(board->now() + 5 * kMillisecond);
  EXPECT_EQ(sentText(), "WXYZ");
}

}  // namespace
}  // namespace tarvik::board
