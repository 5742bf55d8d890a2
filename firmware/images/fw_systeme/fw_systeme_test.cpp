// fw_systeme seen from inside the board: which peripherals each sensor path leaves running, the
// pace of the frames while the wake push-button is held, and a scenario's wait on a variable
// against the handler that writes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "ADC_SAR_1.h"
#include "frame_decoder/event_description.h"
#include "frame_decoder/frame_decoder.h"
#include "runner/host_image_entry.h"
#include "scenario/duration.h"
#include "scratch_directory.h"
#include "sensor_path_check.h"

extern volatile uint16 TEMPERATURE;
extern volatile uint8 FIN_CONV_TEMP;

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

// When the converter's handler first left TEMPERATURE above 0, and the value: its last statements
// after the write cost nothing on the host, so the clock as it returns is the write's instant.
struct FirstTemperature {
  Nanoseconds at = 0;
  unsigned value = 0;
};
std::optional<FirstTemperature> firstTemperature;

void noteFirstTemperature() {
  ADC_SAR_1_ISR();
  if (!firstTemperature && TEMPERATURE > 0) {
    firstTemperature = FirstTemperature{currentBoard().now(), TEMPERATURE};
  }
}

// The image as its runner runs it, its converter's handler taken through noteFirstTemperature.
class ImageWithNotedHandler final : public runner::ImageEntry {
 public:
  [[nodiscard]] std::span<const ImageVariable> variables() const override { return image_.variables(); }
  [[nodiscard]] const VariableMemory& memory() const override { return image_.memory(); }
  void prepare(VirtualBoard& board) override {
    // Marked started, so that the image's own start leaves this handler on the line.
    board.components.initialised.adcSar1 = true;
    board.interrupts.setHandler(IrqLine::AdcSar1, noteFirstTemperature);
  }
  void run(VirtualBoard& board) override { image_.run(board); }

 private:
  runner::HostImageEntry image_{tarvik_image_main, imageVariables()};
};

// The wait returns at the operation after the handler's write: the same instant, before anything
// else of the image has run.
TEST(WaitVar, ReturnsAtTheFirstConversionsHandler) {
  test_support::ScratchDirectory scratch;
  std::ofstream(scratch / "s.scn") << "wait-var TEMPERATURE > 0 timeout 1s\nlog var TEMPERATURE\n";
  // Another test of this process may have run the image.
  TEMPERATURE = 0;
  FIN_CONV_TEMP = 0;
  firstTemperature.reset();
  runner::RunOptions options;
  options.scenario = scratch / "s.scn";
  ImageWithNotedHandler image;
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(runner::runImage(options, image, out, err), runner::kPassed) << err.str();
  ASSERT_TRUE(firstTemperature);
  EXPECT_EQ(firstTemperature->value, 25u) << "the LM335 at 25 degrees";
  const std::string logged = (scratch / "s.scn").string() + ":2: log var TEMPERATURE: TEMPERATURE is 25 (0x0019) (at " +
                             runner::formatInstant(firstTemperature->at) + ")\n";
  EXPECT_EQ(err.str().substr(0, err.str().find('\n') + 1), logged);
}

}  // namespace
}  // namespace tarvik::board
