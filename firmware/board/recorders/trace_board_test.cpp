// The trace attached to a real board: the LCD model read through screenOf(), the UART model's
// bytes, driven by the component functions as an image would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "CyLib.h"
#include "I2C_1.h"
#include "LCD_1.h"
#include "LCD_Char_1.h"
#include "SW1.h"
#include "UART_1.h"
#include "hd44780_screen.h"
#include "trace_fixture.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::board {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;

TEST(TraceOnBoard, ShowsTheScreenAndSerialLineTheFirmwareProduced) {
  ScopedBoard board;
  std::ostringstream out;
  TraceWriter trace(out, board->scheduler, screenOf(board->lcd.model));
  board->observers.attach(&trace);

  LCD_Char_1_Start();
  LCD_Char_1_PrintString(
      "Temp : 23 \xDF"
      "C");
  LCD_Char_1_Position(1, 0);
  LCD_Char_1_PrintString("Tension");
  UART_1_Start();
  UART_1_PutString("ok\r\n");
  board->scheduler.advanceTo(board->now() + 10 * kMillisecond);
  trace.finish(board->now());
  board->observers.detach(&trace);

  // Start ends with the display lit and cleared, which stays long enough to be seen.
  EXPECT_THAT(traceLinesOf(out.str(), "lcd"), ElementsAre(EndsWith("lcd   |                |                |"),
                                                          EndsWith("lcd   |Temp : 23 °C    |Tension         |")));
  EXPECT_THAT(traceLinesOf(out.str(), "tx"), ElementsAre(EndsWith(R"(tx    "ok\r\n")")));
}

void readSwitchInHandler() { SW1_Read(); }

// The calls as C would write them, each stamped when it was made: a call a handler makes while
// main waits in CyDelay comes after CyDelay's line, and a call the run cuts short says so.
TEST(TraceOnBoard, ShowsEachComponentCallWithItsArgumentsAndResult) {
  ScopedBoard board;
  std::ostringstream out;
  TraceWriter trace(out, board->scheduler, screenOf(board->lcd.model));
  trace.showComponentCalls(true);
  board->observers.attach(&trace);
  board->interrupts.setHandler(IrqLine::Timer1, readSwitchInHandler);
  board->interrupts.enable(IrqLine::Timer1);
  board->interrupts.setGlobalEnable(true);

  const std::string longText(70, 'x');
  LCD_1_PrintString(longText.c_str());
  LCD_1_PutChar('\'');
  LCD_1_PutChar('\r');
  LCD_1_Position(1, 15);
  EXPECT_EQ(I2C_1_MasterSendStart(0x48, 1), 2u);
  const auto request = board->scheduler.addEvent("request", [&] { board->interrupts.raise(IrqLine::Timer1); });
  board->scheduler.schedule(request, board->now() + 300 * kMicrosecond);
  CyDelay(1);
  const auto end = board->scheduler.addEvent("end", [&] { board->context().requestStop(); });
  board->scheduler.schedule(end, board->now() + 500 * kMicrosecond);
  EXPECT_THROW(CyDelay(2), RunEnded);
  trace.finish(board->now());
  board->observers.detach(&trace);

  std::vector<std::string> calls;
  for (const std::string& line : traceLinesOf(out.str(), "call")) {
    calls.push_back(line.substr(line.find("call  ") + 6));
  }
  EXPECT_THAT(calls, ElementsAre(R"(LCD_1_PrintString(")" + std::string(64, 'x') + R"("... 70 bytes))",
                                 R"(LCD_1_PutChar('\''))", R"(LCD_1_PutChar('\r'))", "LCD_1_Position(1, 15)",
                                 "I2C_1_MasterSendStart(72, 1) = 2", "CyDelay(1)", "SW1_Read() = 1",
                                 "CyDelay(2) (the run ended before it returned)"));
}

}  // namespace
}  // namespace tarvik::board
