// fw_deux_capteurs seen from inside the board: the sensor-select input decides which converter
// and which bus run, and the battery converter, which this image does not use, never runs.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "runner/image_under_test.h"

namespace tarvik::board {
namespace {

struct BusCounter final : BoardObserver {
  void i2cStep(const I2cStep& /*step*/, Nanoseconds /*at*/) override { ++steps; }
  int steps = 0;
};

struct SensorPath {
  const char* name;
  bool selectInput;
  bool i2cTraffic;
  bool adcSar1Powered;
  bool adcSar1LineEnabled;
  bool counterLineEnabled;
};

void PrintTo(const SensorPath& path, std::ostream* out) { *out << path.name; }

class DeuxCapteursSensorChoice : public ::testing::TestWithParam<SensorPath> {};

TEST_P(DeuxCapteursSensorChoice, RunsOnlyTheChosenSensor) {
  const SensorPath& path = GetParam();
  ImageUnderTest image;
  BusCounter bus;
  image.board.observers.attach(&bus);
  image.board.pins.drive(Wire::Pin_7, path.selectInput);
  image.board.pins.drive(Wire::SW1, false);
  image.runUntil(7 * kSecond);

  EXPECT_EQ(bus.steps > 0, path.i2cTraffic);
  EXPECT_EQ(image.board.analog.adcSar1.isPowered(), path.adcSar1Powered);
  EXPECT_EQ(image.board.interrupts.isEnabled(IrqLine::AdcSar1), path.adcSar1LineEnabled);
  EXPECT_EQ(image.board.interrupts.isEnabled(IrqLine::Compteur), path.counterLineEnabled);
  EXPECT_FALSE(image.board.analog.adcSarBat.isPowered());
  EXPECT_FALSE(image.board.interrupts.isEnabled(IrqLine::AdcSarBat));
}

INSTANTIATE_TEST_SUITE_P(FwDeuxCapteurs, DeuxCapteursSensorChoice,
                         ::testing::Values(SensorPath{"analog", false, false, true, true, false},
                                           SensorPath{"i2c", true, true, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvik::board
