// The trace's LCD lines: one line per settled screen that differs from the last one printed,
// stamped with the time of the last change.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "trace_fixture.h"

namespace tarvik::board {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class TraceScreen : public TraceFixture {
 protected:
  // One LCD write: the screen shows `rows` from `when` on.
  void write(Nanoseconds when, const std::string& row0, const std::string& row1, bool on = true) {
    at(when);
    screen = LcdScreen{on, {row0, row1}};
    trace.lcdChanged(when);
  }
};

TEST_F(TraceScreen, BurstOfWritesPrintsOneScreenOnceSettled) {
  write(1 * kMillisecond, "T", "");
  write(1'100 * kMicrosecond, "Temp", "");
  write(1'300 * kMicrosecond, "Temp : 23 °C    ", "Tension : 3.7 V ");
  at(1'300 * kMicrosecond + TraceWriter::kLcdSettleTime - 1);
  EXPECT_THAT(linesOf("lcd"), IsEmpty()) << "printed before the LCD settled";
  at(1'300 * kMicrosecond + TraceWriter::kLcdSettleTime);
  EXPECT_THAT(linesOf("lcd"), ElementsAre("    0.001300 s  lcd   |Temp : 23 °C    |Tension : 3.7 V |"));
}

TEST_F(TraceScreen, RewritingTheSameTextPrintsNothing) {
  write(kMillisecond, "Temp : 23 °C    ", "Tension : 3.7 V ");
  at(10 * kMillisecond);
  // The firmware refreshes the screen with what it already shows, through a clear.
  write(20 * kMillisecond, "", "");
  write(21'600 * kMicrosecond, "Temp : 23 °C    ", "Tension : 3.7 V ");
  at(50 * kMillisecond);
  write(60 * kMillisecond, "Temp : 24 °C    ", "Tension : 3.7 V ");
  trace.finish(70 * kMillisecond);
  EXPECT_THAT(linesOf("lcd"), ElementsAre("    0.001000 s  lcd   |Temp : 23 °C    |Tension : 3.7 V |",
                                          "    0.060000 s  lcd   |Temp : 24 °C    |Tension : 3.7 V |"));
}

TEST_F(TraceScreen, DisplayOffIsOneLineWhateverTheMemoryHolds) {
  write(kMillisecond, "still in memory", "", false);  // dark from power-on: nothing to say
  write(10 * kMillisecond, "Hello", "");
  write(20 * kMillisecond, "Hello", "", false);
  write(30 * kMillisecond, "changed in the dark", "", false);
  trace.finish(40 * kMillisecond);
  EXPECT_THAT(linesOf("lcd"), ElementsAre("    0.010000 s  lcd   |Hello||", "    0.020000 s  lcd   display off"));
}

TEST_F(TraceScreen, FinishPrintsAScreenThatHadNoTimeToSettle) {
  write(kMillisecond, "Boot", "");
  trace.finish(kMillisecond + kMicrosecond);
  EXPECT_THAT(linesOf("lcd"), ElementsAre("    0.001000 s  lcd   |Boot||"));
}

}  // namespace
}  // namespace tarvik::board
