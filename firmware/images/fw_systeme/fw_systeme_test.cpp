// fw_systeme seen from inside the board: which peripherals each sensor path leaves running, the
// pace of the frames while the wake push-button is held, and a scenario's wait on a variable
// against the handler that writes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "ADC_SAR_1.h"
#include "frame_decoder/event_description.h"
#include "frame_decoder/frame_decoder.h"
#include "recorders/trace_line.h"
#include "runner/host_image_entry.h"
#include "scenario/duration.h"
#include "scratch_directory.h"
#include "sensor_path_check.h"
#include "text_patterns.h"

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
  [[nodiscard]] ImageVariables variables() const override { return image_.variables(); }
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

// One handler's entry or return, as the trace or the VCD shows it.
struct HandlerEdge {
  std::string handler;
  bool entered;
  std::string at;  // as the trace writes instants

  bool operator==(const HandlerEdge&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HandlerEdge& edge) {
  return out << edge.at << ' ' << (edge.entered ? "enter " : "return from ") << edge.handler;
}

std::vector<HandlerEdge> handlerEdgesInTrace(const std::string& trace) {
  std::vector<HandlerEdge> edges;
  for (const auto& match : test_support::allMatches(trace, R"( *(\d+\.\d+ s)  irq +\w+ (enter|return from) (\w+)\n)")) {
    edges.push_back(HandlerEdge{match[3], match[2] == "enter", match[1]});
  }
  return edges;
}

// The handler signals' edges, by the identifiers the header gives them.
std::vector<HandlerEdge> handlerEdgesInVcd(const std::string& vcd) {
  std::map<std::string, std::string> handlers;  // identifier -> handler
  for (const IrqLineFacts& line : kIrqLines) {
    const auto declared =
        test_support::firstMatch(vcd, R"(\$var wire 1 (\S+) )" + std::string(line.handler) + R"( \$end)");
    EXPECT_TRUE(declared) << line.handler << " is not declared in the VCD";
    if (declared) {
      handlers[(*declared)[1]] = line.handler;
    }
  }
  std::vector<HandlerEdge> edges;
  std::string now;
  std::istringstream lines(vcd.substr(vcd.find("$enddefinitions")));
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with('#')) {
      now = formatTraceTime(std::stoll(line.substr(1)));
    } else if (line.size() >= 2 && (line[0] == '0' || line[0] == '1') && handlers.contains(line.substr(1)) &&
               now != formatTraceTime(0)) {
      edges.push_back(HandlerEdge{handlers[line.substr(1)], line[0] == '1', now});
    }
  }
  return edges;
}

// The race an engineer looks for between main and the handlers: in the trace every handler's
// entry and return, one handler at a time, at the instants and in the order the VCD shows them.
TEST(InterruptsObserved, TheTraceShowsEveryHandlerAsTheVcdDoes) {
  test_support::ScratchDirectory scratch;
  runner::RunOptions options;
  options.runFor = 2 * kSecond;
  options.settings = {"SW1=0"};
  options.trace = true;
  options.traceLevels.interrupts = true;
  options.vcd = scratch / "run.vcd";
  runner::HostImageEntry image(tarvik_image_main, imageVariables());
  std::ostringstream out;
  std::ostringstream err;
  ASSERT_EQ(runner::runImage(options, image, out, err), runner::kPassed) << err.str();

  const std::vector<HandlerEdge> traced = handlerEdgesInTrace(out.str());
  ASSERT_GT(traced.size(), 10u) << out.str();
  for (std::size_t i = 0; i < traced.size(); ++i) {
    EXPECT_EQ(traced[i].entered, i % 2 == 0) << "handlers never nest: " << traced[i];
    if (i % 2 == 1) {
      EXPECT_EQ(traced[i].handler, traced[i - 1].handler);
    }
  }
  std::set<std::string> handlers;
  for (const HandlerEdge& edge : traced) {
    handlers.insert(edge.handler);
  }
  EXPECT_EQ(handlers, (std::set<std::string>{"ADC_SAR_1_ISR", "ADC_SAR_BAT_ISR"}));
  EXPECT_NE(out.str().find("irq   ADC_SAR_1 raised\n"), std::string::npos);
  // Frames go out meanwhile: the handlers run between them.
  EXPECT_GT(test_support::allMatches(out.str(), R"(  (tx|frame) )").size(), 2u) << out.str();

  std::ifstream file(scratch / "run.vcd");
  const std::string vcd((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_EQ(handlerEdgesInVcd(vcd), traced);
}

}  // namespace
}  // namespace tarvik::board
