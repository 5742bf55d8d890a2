// Test support for the images that choose their temperature sensor at start-up: runs the image on
// a board with the select input set, and checks from inside the board that only the chosen path
// runs (the converter and its line, or the bus and the counter's line).
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "runner/image_under_test.h"

namespace tarvik::board {

struct SensorPath {
  const char* name;
  bool selectInput;
  bool i2cTraffic;
  bool adcSar1Powered;
  bool adcSar1LineEnabled;
  bool counterLineEnabled;
};

inline void PrintTo(const SensorPath& path, std::ostream* out) { *out << path.name; }

inline const auto kSensorPaths = ::testing::Values(SensorPath{"analog", false, false, true, true, false},
                                                   SensorPath{"i2c", true, true, false, false, true});

struct I2cStepCounter final : BoardObserver {
  void i2cStep(const I2cStep& /*step*/, Nanoseconds /*at*/) override { ++steps; }
  int steps = 0;
};

// Runs the image for 7 s (two counter periods) from the select input of `path`, with the input
// flipped after 1 s, since it must be read at start-up only.
inline void runWithSensorPath(ImageUnderTest& image, const SensorPath& path, I2cStepCounter& bus) {
  image.board.observers.attach(&bus);
  image.board.pins.drive(Wire::Pin_7, path.selectInput);
  const auto flip = image.board.scheduler.addEvent(
      "flip select", [&image, &path] { image.board.pins.drive(Wire::Pin_7, !path.selectInput); });
  image.board.scheduler.schedule(flip, kSecond);
  image.runUntil(7 * kSecond);
}

inline void expectOnlyThePathRuns(const ImageUnderTest& image, const SensorPath& path, const I2cStepCounter& bus) {
  EXPECT_EQ(bus.steps > 0, path.i2cTraffic);
  EXPECT_EQ(image.board.analog.adcSar1.isPowered(), path.adcSar1Powered);
  EXPECT_EQ(image.board.interrupts.isEnabled(IrqLine::AdcSar1), path.adcSar1LineEnabled);
  EXPECT_EQ(image.board.interrupts.isEnabled(IrqLine::Compteur), path.counterLineEnabled);
}

}  // namespace tarvik::board
