// fw_deux_capteurs seen from inside the board: the sensor-select input decides which converter
// and which bus run, and the battery converter, which this image does not use, never runs.
#include <gtest/gtest.h>

#include <string>

#include "sensor_path_check.h"

namespace tarvik::board {
namespace {

class DeuxCapteursSensorChoice : public ::testing::TestWithParam<SensorPath> {};

TEST_P(DeuxCapteursSensorChoice, RunsOnlyTheChosenSensor) {
  const SensorPath& path = GetParam();
  ImageUnderTest image;
  I2cStepCounter bus;
  image.board.pins.drive(Wire::SW1, false);
  runWithSensorPath(image, path, bus);

  expectOnlyThePathRuns(image, path, bus);
  EXPECT_FALSE(image.board.analog.adcSarBat.isPowered());
  EXPECT_FALSE(image.board.interrupts.isEnabled(IrqLine::AdcSarBat));
}

INSTANTIATE_TEST_SUITE_P(FwDeuxCapteurs, DeuxCapteursSensorChoice, kSensorPaths,
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

}  // namespace
}  // namespace tarvik::board
