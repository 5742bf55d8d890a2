// Converter counts from the sensors through the divider and the amplifier, at the edges of the
// ranges; forced counts; and the sampling instant.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "ADC_SAR_1.h"
#include "ADC_SAR_BAT.h"
#include "PGA_1.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::board {
namespace {

constexpr Nanoseconds kFirstSar1Result = kMillisecond + SarAdc::kConversionTime;
constexpr Nanoseconds kFirstBatResult = kSecond + SarAdc::kConversionTime;

struct InputCase {
  double input;
  int count;
};

TEST(SarAdc, Sar1CountsFromVoltsAtTheEdgesOfItsRange) {
  const InputCase cases[] = {
      {0.0, 0},      {0.0009, 0},   {0.0011, 1},   {0.002, 1},
      {1.0, 500},    {2.044, 1022}, {2.046, 1023}, {2.047, 1023},
      {2.048, 1023}, {3.3, 1023},   {-0.1, 0},     {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  ScopedBoard board;
  for (const auto& c : cases) {
    EXPECT_EQ(board->analog.adcSar1.countFor(c.input), c.count) << c.input << " V";
  }
}

TEST(SarAdc, Lm335ReachesAdcSar1HalvedThroughTheAmplifier) {
  const InputCase cases[] = {
      {0.0, 683}, {23.0, 740}, {25.0, 745}, {-40.0, 583}, {150.0, 1023}, {-273.15, 0},
  };
  for (const auto& c : cases) {
    ScopedBoard board;
    board->analog.lm335.setCelsius(c.input);
    PGA_1_Start();
    ADC_SAR_1_Start();
    board->context().waitUntil(kFirstSar1Result);
    EXPECT_EQ(ADC_SAR_1_GetResult16(), c.count) << c.input << " degC";
  }
}

TEST(SarAdc, BatteryCountsFromVoltsAtTheEdgesOfItsRange) {
  const InputCase cases[] = {
      {0.0, 0}, {0.0024, 0}, {0.0049, 1}, {3.7, 758}, {4.998, 1023}, {5.0, 1023}, {6.0, 1023}, {-1.0, 0},
  };
  for (const auto& c : cases) {
    ScopedBoard board;
    board->analog.battery.setVolts(c.input);
    ADC_SAR_BAT_Start();
    board->context().waitUntil(kFirstBatResult);
    EXPECT_EQ(ADC_SAR_BAT_GetResult16(), c.count) << c.input << " V";
  }
}

TEST(SarAdc, AStoppedAmplifierFeedsZeroVolts) {
  ScopedBoard board;
  ADC_SAR_1_Start();
  board->context().waitUntil(kFirstSar1Result);
  EXPECT_EQ(ADC_SAR_1_GetResult16(), 0);
  PGA_1_Start();
  board->context().waitUntil(kFirstSar1Result + kMillisecond);
  EXPECT_EQ(ADC_SAR_1_GetResult16(), 745);
}

TEST(SarAdc, AForcedCountStandsInForTheSensorUntilReleased) {
  ScopedBoard board;
  PGA_1_Start();
  ADC_SAR_1_Start();
  board->analog.adcSar1.forceCount(1023);
  board->context().waitUntil(kFirstSar1Result);
  EXPECT_EQ(ADC_SAR_1_GetResult16(), 1023);

  board->analog.adcSar1.forceCount(std::nullopt);
  board->context().waitUntil(kFirstSar1Result + kMillisecond);
  EXPECT_EQ(ADC_SAR_1_GetResult16(), 745);
}

TEST(SarAdc, AForcedCountOutOfRangeIsRefusedAndTheFormerOneKept) {
  ScopedBoard board;
  auto& adc = board->analog.adcSarBat;
  adc.forceCount(0);
  for (const int bad : {-1, 1024}) {
    try {
      adc.forceCount(bad);
      ADD_FAILURE() << "count " << bad << " was taken";
    } catch (const std::out_of_range& e) {
      EXPECT_NE(std::string(e.what()).find("ADC_SAR_BAT"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(std::to_string(bad)), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(adc.forcedCount(), 0);
}

TEST(SarAdc, TheInputIsSampledWhenTheConversionStarts) {
  ScopedBoard board;
  PGA_1_Start();
  ADC_SAR_1_Start();
  board->context().waitUntil(kMillisecond + SarAdc::kConversionTime / 2);
  board->analog.lm335.setCelsius(0.0);
  board->analog.adcSar1.forceCount(5);
  board->context().waitUntil(kFirstSar1Result);
  EXPECT_EQ(ADC_SAR_1_GetResult16(), 745);
}

TEST(SarAdc, SensorsRefuseValuesThatAreNotNumbers) {
  ScopedBoard board;
  EXPECT_THROW(board->analog.lm335.setCelsius(std::nan("")), std::invalid_argument);
  EXPECT_THROW(board->analog.battery.setVolts(std::numeric_limits<double>::infinity()), std::invalid_argument);
  EXPECT_DOUBLE_EQ(board->analog.lm335.celsius(), 25.0);
  EXPECT_DOUBLE_EQ(board->analog.battery.volts(), 3.7);
}

}  // namespace
}  // namespace tarvik::board
