// fw_systeme seen from inside the board: which peripherals each sensor path leaves running, and
// the pace of the frames while the wake push-button is held.
#include <gtest/gtest.h>

#include <cstdint>
#include <variant>
#include <vector>

#include "frame_decoder/event_description.h"
#include "frame_decoder/frame_decoder.h"
#include "sensor_path_check.h"

namespace tarvik::board {
namespace {

struct SerialRecorder final : BoardObserver {
  void uartSent(std::uint8_t byte, Nanoseconds /*at*/) override { sent.push_back(byte); }
  std::vector<std::uint8_t> sent;
};

class SensorChoice : public ::testing::TestWithParam<SensorPath> {};

TEST_P(SensorChoice, OnlyThePathChosenAtStartUpRuns) {
  const SensorPath& path = GetParam();
  ImageUnderTest image;
  I2cStepCounter bus;
  runWithSensorPath(image, path, bus);

  expectOnlyThePathRuns(image, path, bus);
  // The battery is measured on both paths.
  EXPECT_TRUE(image.board.analog.adcSarBat.isPowered());
  EXPECT_TRUE(image.board.interrupts.isEnabled(IrqLine::AdcSarBat));
}

INSTANTIATE_TEST_SUITE_P(Paths, SensorChoice, kSensorPaths,
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(FramePace, FramesGoOutBackToBackWhileTheButtonIsHeld) {
  ImageUnderTest image;
  SerialRecorder serial;
  image.board.observers.attach(&serial);
  image.board.pins.drive(Wire::SW1, false);
  image.runUntil(10 * kSecond);

  auto events = frames::decodeAll(serial.sent);
  // The run may end in the middle of a frame; only that last one can be cut.
  if (const auto* last = std::get_if<frames::Garbage>(&events.back());
      last != nullptr && last->kind == frames::GarbageKind::CutByEnd) {
    events.pop_back();
  }
  int valid = 0;
  for (const auto& event : events) {
    const auto* frame = std::get_if<frames::DecodedFrame>(&event);
    ASSERT_NE(frame, nullptr) << frames::describe(event);
    EXPECT_TRUE(frame->valid) << frames::describe(event);
    valid += frame->valid ? 1 : 0;
  }
  // The link carries at most 40 frames a second; the loop's own work must not cost more than 1 in 80.
  EXPECT_GE(valid, 395);
  EXPECT_LE(valid, 400);
}

}  // namespace
}  // namespace tarvik::board
