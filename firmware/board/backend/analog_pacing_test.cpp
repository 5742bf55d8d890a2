// When the converters, the counter and the timer raise their requests in virtual time, and that
// a stopped converter, counter or clock raises nothing.
#include <gtest/gtest.h>

#include <vector>

#include "ADC_SAR_1.h"
#include "ADC_SAR_BAT.h"
#include "Clock_1.h"
#include "Counter_1.h"
#include "Timer_1.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::board {
namespace {

using Times = std::vector<Nanoseconds>;

constexpr Nanoseconds kConversion = SarAdc::kConversionTime;

// Runs the board's clock to `until` event by event and notes each instant a request appears on
// `line`, consuming it. Interrupts stay globally off, so no handler is involved.
Times requestsOn(VirtualBoard& board, IrqLine line, Nanoseconds until) {
  Times times;
  while (board.scheduler.fireNext(until)) {
    if (board.interrupts.isPending(line)) {
      times.push_back(board.now());
      board.interrupts.clearPending(line);
    }
  }
  board.scheduler.setNow(until);
  return times;
}

TEST(AnalogPacing, ConvertersConvertOnEveryTickOfTheirClock) {
  ScopedBoard board;
  ADC_SAR_1_Start();
  ADC_SAR_BAT_Start();
  EXPECT_EQ(requestsOn(*board, IrqLine::AdcSar1, 3500 * kMicrosecond),
            (Times{kMillisecond + kConversion, 2 * kMillisecond + kConversion, 3 * kMillisecond + kConversion}));
  EXPECT_EQ(requestsOn(*board, IrqLine::AdcSarBat, 2500 * kMillisecond),
            (Times{kSecond + kConversion, 2 * kSecond + kConversion}));
}

TEST(AnalogPacing, AStoppedConverterRaisesNothingAndAbandonsItsConversion) {
  ScopedBoard board;
  ADC_SAR_1_Start();
  board->scheduler.advanceTo(kMillisecond + kConversion / 2);
  ADC_SAR_1_Stop();
  EXPECT_TRUE(requestsOn(*board, IrqLine::AdcSar1, 10 * kMillisecond).empty());
  ADC_SAR_1_Start();
  EXPECT_EQ(requestsOn(*board, IrqLine::AdcSar1, 11500 * kMicrosecond), Times{11 * kMillisecond + kConversion});
}

TEST(AnalogPacing, ConverterStartClearsAStaleRequest) {
  ScopedBoard board;
  board->interrupts.raise(IrqLine::AdcSarBat);
  ADC_SAR_BAT_Start();
  EXPECT_FALSE(board->interrupts.isPending(IrqLine::AdcSarBat));
}

TEST(AnalogPacing, AStoppedClockHaltsItsConverterAndKeepsItsPhase) {
  ScopedBoard board;
  ADC_SAR_1_Start();
  // Stopped in the middle of a conversion: that one still ends, since only its start is paced.
  board->scheduler.advanceTo(kMillisecond + kConversion / 2);
  Clock_1_Stop();
  EXPECT_EQ(requestsOn(*board, IrqLine::AdcSar1, 5200 * kMicrosecond), Times{kMillisecond + kConversion});
  Clock_1_Start();
  EXPECT_EQ(requestsOn(*board, IrqLine::AdcSar1, 6500 * kMicrosecond), Times{6 * kMillisecond + kConversion});
}

TEST(AnalogPacing, CounterRequestsEveryThirdTickOfClock2) {
  ScopedBoard board;
  Counter_1_Start();
  EXPECT_EQ(requestsOn(*board, IrqLine::Compteur, 7 * kSecond), (Times{3 * kSecond, 6 * kSecond}));
}

TEST(AnalogPacing, AStoppedCounterRaisesNothingAndResumesFromItsCount) {
  ScopedBoard board;
  Counter_1_Start();
  board->scheduler.advanceTo(2500 * kMillisecond);
  Counter_1_Stop();
  EXPECT_TRUE(requestsOn(*board, IrqLine::Compteur, 10500 * kMillisecond).empty());
  // Two ticks were counted before the stop: the first tick after the restart completes the period.
  Counter_1_Start();
  EXPECT_EQ(requestsOn(*board, IrqLine::Compteur, 15 * kSecond), (Times{11 * kSecond, 14 * kSecond}));
}

TEST(AnalogPacing, TimerRequestsEvery4000TicksOfClock1AfterItsStart) {
  ScopedBoard board;
  board->scheduler.advanceTo(1500 * kMillisecond + 500 * kMicrosecond);
  Timer_1_Start();
  EXPECT_TRUE(requestsOn(*board, IrqLine::Timer1, 5499 * kMillisecond).empty());
  EXPECT_EQ(requestsOn(*board, IrqLine::Timer1, 14 * kSecond),
            (Times{5500 * kMillisecond, 9500 * kMillisecond, 13500 * kMillisecond}));
}

TEST(AnalogPacing, NothingIsRequestedBeforeItsComponentStarts) {
  ScopedBoard board;
  for (const auto line : {IrqLine::AdcSar1, IrqLine::AdcSarBat, IrqLine::Compteur, IrqLine::Timer1}) {
    EXPECT_TRUE(requestsOn(*board, line, board->now() + 10 * kSecond).empty()) << static_cast<int>(line);
  }
}

}  // namespace
}  // namespace tarvik::board
