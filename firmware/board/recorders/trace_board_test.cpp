// The trace attached to a real board: the LCD model read through screenOf(), the UART model's
// bytes, driven by the component functions as an image would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LCD_Char_1.h"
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

}  // namespace
}  // namespace tarvik::board
