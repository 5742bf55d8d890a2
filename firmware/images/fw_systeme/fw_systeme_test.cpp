// fw_systeme seen from inside the board: which peripherals each sensor path leaves running, and
// the pace of the frames while the wake push-button is held.
#include <gtest/gtest.h>

#include <cstdint>
#include <variant>
#include <vector>

#include "frames/event_description.h"
#include "frames/frame_decoder.h"
#include "runner/image_under_test.h"

namespace tarvik::board {
namespace {

struct BusRecorder final : BoardObserver {
  void i2cStep(const I2cStep& /*step*/, Nanoseconds /*at*/) override { ++i2cSteps; }
  void uartSent(std::uint8_t byte, Nanoseconds /*at*/) override { sent.push_back(byte); }
  int i2cSteps = 0;
  std::vector<std::uint8_t> sent;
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

class SensorChoice : public ::testing::TestWithParam<SensorPath> {};

TEST_P(SensorChoice, OnlyThePathChosenAtStartUpRuns) {
  const SensorPath& path = GetParam();
  ImageUnderTest image;
  BusRecorder bus;
  image.board.observers.attach(&bus);
  image.board.pins.drive(Wire::Pin_7, path.selectInput);
  // The input is read once: changing it later has no effect.
  const auto flip = image.board.scheduler.addEvent("flip select", [&] { image.board.pins.drive(Wire::Pin_7, !path.selectInput); });
  image.board.scheduler.schedule(flip, kSecond);
  image.runUntil(7 * kSecond);

  EXPECT_EQ(bus.i2cSteps > 0, path.i2cTraffic);
  EXPECT_EQ(image.board.analog.adcSar1.isPowered(), path.adcSar1Powered);
  EXPECT_EQ(image.board.interrupts.isEnabled(IrqLine::AdcSar1), path.adcSar1LineEnabled);
  EXPECT_EQ(image.board.interrupts.isEnabled(IrqLine::Compteur), path.counterLineEnabled);
  // The battery is measured on both paths.
  EXPECT_TRUE(image.board.analog.adcSarBat.isPowered());
  EXPECT_TRUE(image.board.interrupts.isEnabled(IrqLine::AdcSarBat));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SensorChoice,
    ::testing::Values(SensorPath{"analog", false, false, true, true, false},
                      SensorPath{"i2c", true, true, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FramePace, FramesGoOutBackToBackWhileTheButtonIsHeld) {
  ImageUnderTest image;
  BusRecorder bus;
  image.board.observers.attach(&bus);
  image.board.pins.drive(Wire::SW1, false);
  image.runUntil(10 * kSecond);

  auto events = frames::decodeAll(bus.sent);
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
