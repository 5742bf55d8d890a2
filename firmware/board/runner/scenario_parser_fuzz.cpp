// Fuzz target of what a user gives the runner before anything runs: scenario files, and the
// values of --for, --jitter and --set on the command line. The first byte chooses what the rest
// is (its remainder by 4): '0' a scenario file, '1' the value of --for, '2' of --jitter, '3' of
// --set.
//
// Promises: a text either parses or is refused with an error that starts with the file name and
// line (for files) or names the option; messages hold no raw control bytes, no C1 or layout
// controls and no malformed UTF-8, and stay short whatever the input's length; the same text
// read twice gives the same steps or the same error. For files, a refusal at line N means the
// lines before N parse; for the command line, an accepted duration or seed is the one written,
// neither wrapped nor clamped.
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "command_line.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "image_variables.h"
#include "scenario/duration.h"
#include "scenario/scenario_parser.h"
#include "variable_check.h"

namespace {

using namespace tarvik::runner;

constexpr std::string_view kFileName = "fuzz.scn";
constexpr std::string_view kProgram = "fw_fuzz";
// Far above any honest message, far below what a hostile input could make it repeat.
constexpr std::size_t kLongestMessage = 4096;

// Variables of each kind `expect var` reads, so that names and values are checked too; the checks
// before a run never read them, so they lie nowhere.
using tarvik::board::VariableType;
const std::array<tarvik::board::ImageVariable, 5> kVariables{{{"octet", VariableType::U8, 0, 1},
                                                              {"ecart", VariableType::I16, 0, 2},
                                                              {"compteur", VariableType::U32, 0, 4},
                                                              {"consigne", VariableType::F32, 0, 4},
                                                              {"message", VariableType::Bytes, 0, 8}}};

// The length of the UTF-8 character at `at` if it is one a terminal shows as text, else 0.
// Written apart from the runner's own escaper, so that the two do not share a mistake.
std::size_t shownCharacter(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0U; };
  const unsigned lead = byte(0);
  if (lead < 0x80U) {
    return lead >= 0x20U && lead != 0x7FU ? 1 : 0;
  }
  const std::size_t length = lead >= 0xF0U ? 4 : lead >= 0xE0U ? 3 : lead >= 0xC0U ? 2 : 0;
  if (length == 0 || lead > 0xF4U) {
    return 0;
  }
  char32_t point = lead & (0x7FU >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0U) != 0x80U) {
      return 0;
    }
    point = (point << 6U) | (byte(i) & 0x3FU);
  }
  constexpr std::array<char32_t, 5> kLowest = {0, 0, 0xA0, 0x800, 0x10000};
  const bool layout = (point >= 0x200E && point <= 0x200F) || (point >= 0x2028 && point <= 0x202E) ||
                      (point >= 0x2066 && point <= 0x2069);
  const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
  return point >= kLowest[length] && point <= 0x10FFFF && !layout && !surrogate ? length : 0;
}

void requireShowable(std::string_view shown, std::string_view what) {
  TARVIK_FUZZ_REQUIRE(shown.size() <= kLongestMessage, "{} is {} bytes long: {:.300}", what, shown.size(), shown);
  for (std::size_t at = 0; at < shown.size();) {
    const std::size_t length = shownCharacter(shown, at);
    TARVIK_FUZZ_REQUIRE(length > 0, "{} holds the raw byte 0x{:02X} at {}: {:.300}", what,
                        static_cast<unsigned char>(shown[at]), at, shown);
    at += length;
  }
}

// Steps, or the error that refused them; compared whole between two readings.
using Reading = std::variant<Scenario, std::string>;

// Variables are checked once the whole text has parsed, as the runner does.
enum class Checks : std::uint8_t { GrammarOnly, GrammarAndVariables };

Reading readScenario(std::string_view text, Checks checks = Checks::GrammarAndVariables) {
  try {
    Scenario steps = parseScenario(text, kFileName);
    if (checks == Checks::GrammarAndVariables) {
      checkScenarioVariables(steps, kVariables);
    }
    return steps;
  } catch (const ScenarioError& error) {
    return std::string(error.what());
  }
}

// The line number an error names, after "fuzz.scn:"; 0 when there is none.
std::size_t lineNamed(std::string_view error) {
  const std::string start = std::string(kFileName) + ":";
  if (!error.starts_with(start)) {
    return 0;
  }
  error.remove_prefix(start.size());
  std::size_t line = 0;
  std::size_t digits = 0;
  while (digits < error.size() && error[digits] >= '0' && error[digits] <= '9' && digits < 9) {
    line = line * 10 + static_cast<std::size_t>(error[digits] - '0');
    ++digits;
  }
  return digits > 0 && error.substr(digits).starts_with(": ") ? line : 0;
}

void fuzzScenario(std::string_view text) {
  const Reading first = readScenario(text);
  TARVIK_FUZZ_REQUIRE(readScenario(text) == first, "a second reading of the same text differs");
  if (const auto* steps = std::get_if<Scenario>(&first)) {
    for (const Step& step : *steps) {
      TARVIK_FUZZ_REQUIRE(lineNamed(step.origin.where + ": ") > 0, "a step comes from '{}'", step.origin.where);
      requireShowable(step.origin.source, "a step's line as shown");
    }
    return;
  }
  const std::string& error = std::get<std::string>(first);
  requireShowable(error, "the error");
  const std::size_t line = lineNamed(error);
  TARVIK_FUZZ_REQUIRE(line > 0, "the error does not start with the file and line: {:.300}", error);
  // The lines before the one named are all right on their own: by the grammar, and by the
  // variables too when it is a variable that was refused.
  std::string_view before = text;
  std::size_t end = 0;
  for (std::size_t n = 1; n < line; ++n) {
    end = before.find('\n', end);
    TARVIK_FUZZ_REQUIRE(end != std::string_view::npos, "line {} is named but the text has fewer lines", line);
    ++end;
  }
  before = before.substr(0, end);
  const bool grammarRefused = std::holds_alternative<std::string>(readScenario(text, Checks::GrammarOnly));
  const Reading prefix = readScenario(before, grammarRefused ? Checks::GrammarOnly : Checks::GrammarAndVariables);
  TARVIK_FUZZ_REQUIRE(std::holds_alternative<Scenario>(prefix),
                      "the error names line {}, but an earlier line is "
                      "refused: {:.300}",
                      line, std::get<std::string>(prefix));
}

struct CommandLineReading {
  std::variant<RunOptions, int> result;
  std::string out;
  std::string err;
};

CommandLineReading readCommandLine(std::string_view option, const std::string& value) {
  // A value that looks like an option is given with '=' so that it stays this option's value.
  std::vector<std::string> arguments{std::string(kProgram)};
  if (value.starts_with('-')) {
    arguments.push_back(std::string(option) + "=" + value);
  } else {
    arguments.push_back(std::string(option));
    arguments.push_back(value);
  }
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  std::ostringstream out;
  std::ostringstream err;
  auto result = parseCommandLine(kProgram, static_cast<int>(argv.size()), argv.data(), out, err);
  return {std::move(result), out.str(), err.str()};
}

bool sameOptions(const RunOptions& a, const RunOptions& b) {
  return a.scenario == b.scenario && a.runFor == b.runFor && a.settings == b.settings && a.serialOut == b.serialOut &&
         a.vcd == b.vcd && a.trace == b.trace && a.lcdPicture == b.lcdPicture && a.jitterSeed == b.jitterSeed;
}

// Leading zeros aside, the digits of the value that was accepted.
std::string_view withoutLeadingZeros(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') {
    digits.remove_prefix(1);
  }
  return digits;
}

// The duration a text denotes, worked out here from its digits and unit: a whole number and one
// of the units, as long as the product fits the virtual clock; nothing otherwise.
std::optional<tarvik::board::Nanoseconds> writtenDuration(std::string_view text) {
  struct Unit {
    std::string_view name;
    std::uint64_t nanoseconds;
  };
  constexpr std::array<Unit, 7> kUnits = {{{"ns", 1},
                                           {"us", 1'000},
                                           {"\xC2\xB5s", 1'000},
                                           {"ms", 1'000'000},
                                           {"s", 1'000'000'000},
                                           {"min", 60'000'000'000},
                                           {"h", 3'600'000'000'000}}};
  const std::size_t digits = text.find_first_not_of("0123456789");
  if (digits == 0 || digits == std::string_view::npos) {
    return std::nullopt;
  }
  for (const Unit& unit : kUnits) {
    if (text.substr(digits) != unit.name) {
      continue;
    }
    constexpr auto kClock = static_cast<std::uint64_t>(tarvik::board::kNever);
    std::uint64_t count = 0;
    for (const char digit : text.substr(0, digits)) {
      const auto value = static_cast<std::uint64_t>(digit - '0');
      if (count > (kClock - value) / 10) {
        return std::nullopt;
      }
      count = count * 10 + value;
    }
    if (count > kClock / unit.nanoseconds || count * unit.nanoseconds == kClock) {
      return std::nullopt;
    }
    return static_cast<tarvik::board::Nanoseconds>(count * unit.nanoseconds);
  }
  return std::nullopt;
}

void fuzzOption(std::string_view option, std::string_view bytes) {
  // What a process can receive as one argument: up to the first NUL.
  const std::string value(bytes.substr(0, bytes.find('\0')));
  const CommandLineReading first = readCommandLine(option, value);
  const CommandLineReading second = readCommandLine(option, value);
  TARVIK_FUZZ_REQUIRE(
      first.err == second.err && first.out == second.out && first.result.index() == second.result.index(),
      "a second reading of {} '{:.100}' differs", option, value);
  if (const int* status = std::get_if<int>(&first.result)) {
    TARVIK_FUZZ_REQUIRE(*status == kBadUsage || (*status == kPassed && !first.out.empty()),
                        "{} '{:.100}' ended with status {}", option, value, *status);
    if (*status == kBadUsage) {
      const std::string firstLine = first.err.substr(0, first.err.find('\n'));
      requireShowable(firstLine, "the usage error");
      TARVIK_FUZZ_REQUIRE(firstLine.find(option) != std::string::npos, "the usage error does not name {}: {:.300}",
                          option, firstLine);
    }
    return;
  }
  const RunOptions& options = std::get<RunOptions>(first.result);
  TARVIK_FUZZ_REQUIRE(sameOptions(options, std::get<RunOptions>(second.result)), "a second reading differs");
  TARVIK_FUZZ_REQUIRE(first.err.empty(), "accepted with a message: {:.300}", first.err);
  if (option == "--for") {
    TARVIK_FUZZ_REQUIRE(options.runFor.has_value(), "--for '{:.100}' was accepted but not kept", value);
    const auto written = writtenDuration(value);
    TARVIK_FUZZ_REQUIRE(written.has_value() && *written == *options.runFor, "--for '{:.100}' became {} ns", value,
                        *options.runFor);
  } else if (option == "--jitter") {
    TARVIK_FUZZ_REQUIRE(options.jitterSeed.has_value(), "--jitter '{:.100}' was accepted but not kept", value);
    TARVIK_FUZZ_REQUIRE(fmt::format("{}", *options.jitterSeed) == withoutLeadingZeros(value),
                        "--jitter '{:.100}' became the seed {}", value, *options.jitterSeed);
  } else {
    TARVIK_FUZZ_REQUIRE(options.settings == std::vector<std::string>{value}, "--set '{:.100}' was not kept as given",
                        value);
    // The value itself is read when the run starts, by the scenario's rules.
    const auto readSetting = [&]() -> Reading {
      try {
        return Scenario{parseSetting(value)};
      } catch (const ScenarioError& error) {
        return std::string(error.what());
      }
    };
    const Reading setting = readSetting();
    TARVIK_FUZZ_REQUIRE(readSetting() == setting, "a second reading of --set '{:.100}' differs", value);
    if (const auto* refusal = std::get_if<std::string>(&setting)) {
      requireShowable(*refusal, "the --set error");
      TARVIK_FUZZ_REQUIRE(refusal->starts_with("--set "), "the --set error does not name it: {:.300}", *refusal);
    } else {
      requireShowable(std::get<Scenario>(setting).front().origin.source, "the setting as shown");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarvik::fuzzing::FuzzInput in(data, size);
  switch (in.byte() % 4) {
    case 0: fuzzScenario(in.rest()); break;
    case 1: fuzzOption("--for", in.rest()); break;
    case 2: fuzzOption("--jitter", in.rest()); break;
    default: fuzzOption("--set", in.rest()); break;
  }
  return 0;
}
