// The converters' arithmetic, host build against the build for the board: every count of both
// converters goes through fw_systeme built for the host and through its ELF run instruction by
// instruction on the emulated core. The values come from the host's own conversion functions
// (run here on a board with the count forced); both builds must hold them bit for bit at each
// count, and their data frames, repeats collapsed, must be the same sequence of readings.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "ADC_SAR_1.h"
#include "ADC_SAR_BAT.h"
#include "analog/sar_adc.h"
#include "file_text.h"
#include "frame_decoder/event_description.h"
#include "frame_decoder/frame_decoder.h"
#include "mesure.h"
#include "scratch_directory.h"
#include "text_patterns.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::board {
namespace {

// Both converters at one count, as the host build converts it.
struct Conversion {
  int count = 0;
  std::uint32_t valTempBits = 0;
  uint16 temperature = 0;
  std::uint32_t valBatBits = 0;
  uint16 tensionBat = 0;
};

Conversion convertOnTheHost(int count) {
  ScopedBoard board;
  board->analog.adcSar1.forceCount(count);
  board->analog.adcSarBat.forceCount(count);
  volatile float valTemp = 0.0f;
  volatile uint16 temperature = 0u;
  volatile float valBat = 0.0f;
  volatile uint16 tensionBat = 0u;
  // One converter at a time: ADC_SAR_1's millisecond pace would otherwise cost a thousand
  // conversions while the battery's converter waits for its first second.
  ADC_SAR_1_Start();
  board->context().waitUntil(AnalogSection::kClock1Period + SarAdc::kConversionTime);
  convertirTemperatureLM335(&valTemp, &temperature);
  ADC_SAR_1_Stop();
  ADC_SAR_BAT_Start();
  board->context().waitUntil(AnalogSection::kClock2Period + SarAdc::kConversionTime);
  convertirTensionBatterie(&valBat, &tensionBat);
  return {count, std::bit_cast<std::uint32_t>(static_cast<float>(valTemp)), temperature,
          std::bit_cast<std::uint32_t>(static_cast<float>(valBat)), tensionBat};
}

// What one frame carries of the measurements.
struct Reading {
  unsigned temperature = 0;
  unsigned batteryTenths = 0;
  bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Reading& reading) {
  return out << "(temperature " << reading.temperature << ", battery " << reading.batteryTenths << ")";
}

void appendUnlessRepeated(std::vector<Reading>& readings, Reading reading) {
  if (readings.empty() || readings.back() != reading) {
    readings.push_back(reading);
  }
}

// The scenario steps through the counts one a second, changing them half-way between two battery
// conversions, so that each half-second state of the frames lasts some twenty frames in either
// build whatever their microseconds of difference. Lines are mapped to their count, to name the
// count of a failed expectation.
struct CountScenario {
  std::string text;
  std::map<int, int> countOfLine;
  // The readings the frames must go through once the first count is converted.
  std::vector<Reading> readings;
};

CountScenario writeScenario(const std::vector<Conversion>& conversions) {
  CountScenario scenario;
  std::ostringstream text;
  int line = 0;
  auto put = [&](const std::string& step, int count) {
    text << step << '\n';
    scenario.countOfLine[++line] = count;
  };
  put("set SW1 0", conversions.front().count);
  std::optional<uint16> previousBattery;
  for (const Conversion& c : conversions) {
    const std::string count = std::to_string(c.count);
    put("set adc ADC_SAR_1 " + count, c.count);
    put("set adc ADC_SAR_BAT " + count, c.count);
    // The first count is set before main starts: the first battery conversion comes at 1 s.
    put(previousBattery ? "wait 1s" : "wait 1500ms", c.count);
    put(fmt::format("expect var VAL_TEMP {:#010x}", c.valTempBits), c.count);
    put(fmt::format("expect var TEMPERATURE {}", c.temperature), c.count);
    put(fmt::format("expect var VAL_BAT {:#010x}", c.valBatBits), c.count);
    put(fmt::format("expect var TENSION_BAT {}", c.tensionBat), c.count);
    if (previousBattery) {
      appendUnlessRepeated(scenario.readings, {c.temperature, *previousBattery});
    }
    appendUnlessRepeated(scenario.readings, {c.temperature, c.tensionBat});
    previousBattery = c.tensionBat;
  }
  scenario.text = text.str();
  return scenario;
}

struct RunResult {
  int status = -1;
  std::string errors;
  std::vector<std::uint8_t> serial;
};

// `command` is the runner and its first arguments, each already quoted for the shell.
RunResult runScenario(const std::string& command, const std::filesystem::path& scenario,
                      const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const auto serial = folder / "serial.bin";
  const auto errors = folder / "stderr.txt";
  const std::string line = command + " --scenario '" + scenario.string() + "' --serial-out '" + serial.string() +
                           "' >/dev/null 2>'" + errors.string() + "'";
  const int raw = std::system(line.c_str());
  RunResult run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.errors = test_support::fileText(errors);
  const std::string bytes = test_support::fileText(serial);
  run.serial.assign(bytes.begin(), bytes.end());
  return run;
}

// The count whose step a runner's message names (`file.scn:LINE: ...`), to say which count failed.
std::string countNamedBy(const std::string& errors, const CountScenario& scenario) {
  const auto match = test_support::firstMatch(errors, R"(\.scn:(\d+):)");
  if (!match) {
    return "no scenario line named";
  }
  const auto found = scenario.countOfLine.find(std::stoi((*match)[1]));
  return found == scenario.countOfLine.end() ? "a line outside the scenario" : "count " + std::to_string(found->second);
}

// The frames' readings, repeats collapsed; a frame that is not valid, or bytes outside frames
// other than the frame that the end of the run cuts, fail the test.
std::vector<Reading> readingsOf(const std::vector<std::uint8_t>& serial, const std::string& build) {
  auto events = frames::decodeAll(serial);
  if (!events.empty()) {
    if (const auto* last = std::get_if<frames::Garbage>(&events.back());
        last != nullptr && last->kind == frames::GarbageKind::CutByEnd) {
      events.pop_back();
    }
  }
  std::vector<Reading> readings;
  for (const auto& event : events) {
    const auto* frame = std::get_if<frames::DecodedFrame>(&event);
    if (frame == nullptr || !frame->valid) {
      ADD_FAILURE() << build << " sent " << frames::describe(event);
      continue;
    }
    appendUnlessRepeated(readings, {*frame->temperature, *frame->batteryTenths});
  }
  return readings;
}

std::string listed(const std::vector<Reading>& readings, std::size_t from) {
  std::ostringstream out;
  for (std::size_t i = from; i < readings.size() && i < from + 6; ++i) {
    out << ' ' << readings[i];
  }
  return out.str();
}

// actual[from...] against the whole of expected, naming the first reading that differs.
::testing::AssertionResult sameReadings(const std::vector<Reading>& actual, std::size_t from,
                                        const std::vector<Reading>& expected) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (from + i == actual.size()) {
      return ::testing::AssertionFailure()
             << "the frames end at reading " << i << " of " << expected.size() << ", before" << listed(expected, i);
    }
    if (actual[from + i] != expected[i]) {
      return ::testing::AssertionFailure()
             << "reading " << i << " is " << actual[from + i] << ", expected " << expected[i]
             << "; from there the frames go" << listed(actual, from + i) << " instead of" << listed(expected, i);
    }
  }
  if (from + expected.size() != actual.size()) {
    return ::testing::AssertionFailure() << "after the " << expected.size() << " readings expected the frames go on"
                                         << listed(actual, from + expected.size());
  }
  return ::testing::AssertionSuccess();
}

// The counts' readings, from the first frame that carries the first count's two values: the
// frames before it show the start-up, which depends on the build's timing.
::testing::AssertionResult goesThrough(const std::vector<Reading>& actual, const std::vector<Reading>& expected) {
  const auto first = std::find(actual.begin(), actual.end(), expected.front());
  if (first == actual.end()) {
    return ::testing::AssertionFailure() << "no frame carries the first count's " << expected.front();
  }
  return sameReadings(actual, static_cast<std::size_t>(first - actual.begin()), expected);
}

struct CountRange {
  int first;
  int last;
};

void PrintTo(const CountRange& range, std::ostream* out) { *out << "counts " << range.first << " to " << range.last; }

class ConvertersDifferential : public ::testing::TestWithParam<CountRange> {
 protected:
  test_support::ScratchDirectory directory_;
};

TEST_P(ConvertersDifferential, BothBuildsConvertEveryCountAlikeAndSendTheSameFrames) {
  const std::filesystem::path elf = TARVIK_TARGET_ELF;
  ASSERT_TRUE(std::filesystem::exists(elf)) << elf << " is not built: build the cortex-m3 preset first "
                                            << "(cmake --preset cortex-m3 && cmake --build --preset cortex-m3)";

  std::vector<Conversion> conversions;
  for (int count = GetParam().first; count <= GetParam().last; ++count) {
    conversions.push_back(convertOnTheHost(count));
  }
  const CountScenario scenario = writeScenario(conversions);
  const auto scenarioFile = directory_ / "counts.scn";
  std::ofstream(scenarioFile) << scenario.text;

  struct Build {
    std::string name;
    std::string command;
  };
  const Build builds[] = {
      {"the host build", "'" TARVIK_HOST_IMAGE "'"},
      {"the instruction-level build", "'" TARVIK_BOARD_COMMAND "' '" + elf.string() + "'"},
  };
  std::vector<std::vector<Reading>> readings;
  for (const Build& build : builds) {
    const RunResult run = runScenario(build.command, scenarioFile, directory_ / build.name);
    EXPECT_EQ(run.status, 0) << build.name << " departs from the host conversions at "
                             << countNamedBy(run.errors, scenario) << ":\n"
                             << run.errors;
    // A run stopped by a failed expectation sent only the frames before it: nothing to compare.
    if (run.status == 0) {
      readings.push_back(readingsOf(run.serial, build.name));
      EXPECT_TRUE(goesThrough(readings.back(), scenario.readings)) << "frames of " << build.name;
    }
  }
  if (readings.size() == std::size(builds)) {
    EXPECT_TRUE(sameReadings(readings[1], 0, readings[0]))
        << "the instruction-level build's frames against the host build's";
  }
}

// Every count, in ranges of 128 counts (two minutes of virtual time) that run as tests of their
// own, in parallel: the instruction-level run takes most of the time.
std::vector<CountRange> everyCountInRanges() {
  constexpr int kRangeLength = 128;
  std::vector<CountRange> ranges;
  for (int first = 0; first <= SarAdc::kMaxCount; first += kRangeLength) {
    ranges.push_back({first, first + kRangeLength - 1});
  }
  return ranges;
}

INSTANTIATE_TEST_SUITE_P(Counts, ConvertersDifferential, ::testing::ValuesIn(everyCountInRanges()),
                         [](const auto& paramInfo) {
                           return "From" + std::to_string(paramInfo.param.first) + "To" +
                                  std::to_string(paramInfo.param.last);
                         });

}  // namespace
}  // namespace tarvik::board
