// The image command line: each option read into the run's options, and refusals as bad usage.
#include "command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace tarvik::runner {
namespace {

// What one call to parseCommandLine gives back: either the run's options or an exit code such as
// kBadUsage or kPassed, along with all it wrote to each stream, so that tests can check the
// messages.
struct Parsed {
  std::variant<RunOptions, int> result;
  std::string out;
  std::string err;
};

// Puts a program name first, as argv[0] would be, so the listed arguments start at index 1 and the
// count includes the name: {"--view"} is passed as argc 2. Both streams are captured instead of
// going to the terminal.
Parsed parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "fw_test");
  std::ostringstream out;
  std::ostringstream err;
  auto result = parseCommandLine("fw_test", static_cast<int>(arguments.size()), arguments.data(), out, err);
  return Parsed{std::move(result), out.str(), err.str()};
}

// Gives every option at once. The seed is 2^64−1, the largest unsigned 64-bit value, so it must be
// read without wrapping or clamping.
TEST(CommandLine, ReadsEveryOption) {
  const std::string scenario = __FILE__;  // any existing file
  const Parsed parsed =
      parse({"--scenario", scenario.c_str(), "--for", "2min", "--set", "SW1=0", "--set", "lm335=25", "--serial-out",
             "s.bin", "--vcd", "l.vcd", "--trace", "--lcd-picture", "p.png", "--jitter", "18446744073709551615"});
  ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed.result)) << parsed.err;
  const auto& options = std::get<RunOptions>(parsed.result);
  EXPECT_EQ(options.scenario, scenario);
  // "2min" is read as 120 seconds in board::kSecond units.
  EXPECT_EQ(options.runFor, 120 * board::kSecond);
  // --set may be repeated; the settings keep the order they were given in.
  EXPECT_EQ(options.settings, (std::vector<std::string>{"SW1=0", "lm335=25"}));
  EXPECT_EQ(options.serialOut, "s.bin");
  EXPECT_EQ(options.vcd, "l.vcd");
  EXPECT_TRUE(options.trace);
  EXPECT_EQ(options.lcdPicture, "p.png");
  EXPECT_EQ(options.jitterSeed, 18446744073709551615ULL);
}

// With no arguments, none of the optional values is set and no flag is raised.
TEST(CommandLine, LeavesWhatIsNotGivenUnset) {
  const Parsed parsed = parse({});
  ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed.result));
  const auto& options = std::get<RunOptions>(parsed.result);
  EXPECT_FALSE(options.scenario || options.runFor || options.jitterSeed || options.trace);
  // A batch run: no host clock.
  EXPECT_FALSE(options.realtime || options.pty || options.view);
}

// The factor is either the next word or the text after '='. Without one, and when --pty or --view
// alone makes the run live, the factor is 1. 0.001 and 1e6 are accepted here, while the next test
// refuses 0.0009 and 1e7 just outside them.
TEST(CommandLine, ALiveRunIsPacedAtTheFactorGivenOrAtRealTime) {
  const struct {
    std::vector<const char*> arguments;
    double factor;
  } cases[] = {
      {{"--realtime"}, 1.0},
      {{"--realtime", "20"}, 20.0},
      {{"--realtime", "0.5", "--pty", "board.pty"}, 0.5},
      {{"--realtime=2.5"}, 2.5},
      // The port and the view are live by themselves, at real time unless told otherwise.
      {{"--pty", "board.pty"}, 1.0},
      {{"--view"}, 1.0},
      {{"--pty", "board.pty", "--realtime", "100", "--view"}, 100.0},
      // A flag right after --realtime is not its factor.
      {{"--realtime", "--view"}, 1.0},
      {{"--realtime", "0.001"}, 0.001},
      {{"--realtime", "1000000"}, 1e6},
  };
  for (const auto& c : cases) {
    const Parsed parsed = parse(c.arguments);
    ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed.result)) << parsed.err;
    // The argument count is the only label printed for a failing case.
    EXPECT_EQ(std::get<RunOptions>(parsed.result).realtime, c.factor) << c.arguments.size();
  }
}

// Every case must end in kBadUsage with a message naming the option and quoting the word it
// refused. nan and inf are refused although they are spellings of floating-point values, and so is
// "2x", which has text after the number.
TEST(CommandLine, RefusesAFactorThatIsNotAPositiveNumberOrALiveRunThatCannotBe) {
  const struct {
    std::vector<const char*> arguments;
    const char* mentions;
  } cases[] = {
      {{"--realtime", "0"}, "--realtime: bad factor '0'"},
      {{"--realtime", "-2"}, "--realtime: bad factor '-2'"},
      {{"--realtime", "fast"}, "--realtime: bad factor 'fast'"},
      {{"--realtime", "nan"}, "--realtime: bad factor 'nan'"},
      {{"--realtime", "inf"}, "--realtime: bad factor 'inf'"},
      {{"--realtime", "2x"}, "--realtime: bad factor '2x'"},
      // Too slow to see anything happen, too fast to pace.
      {{"--realtime", "0.0009"}, "--realtime: bad factor '0.0009'"},
      {{"--realtime", "1e7"}, "--realtime: bad factor '1e7'"},
      {{"--pty", ""}, "--pty: the path is empty"},
      {{"--view", "--trace"}, "--view: the view and --trace both write on standard output"},
  };
  for (const auto& c : cases) {
    const Parsed parsed = parse(c.arguments);
    ASSERT_TRUE(std::holds_alternative<int>(parsed.result)) << c.mentions;
    EXPECT_EQ(std::get<int>(parsed.result), kBadUsage);
    // The message only has to contain the expected text, so more may follow it.
    EXPECT_NE(parsed.err.find(c.mentions), std::string::npos) << parsed.err;
  }
}

// A bare --trace turns tracing on with every level off (a default TraceLevels). Levels come as a
// comma-separated list after '=', in any order.
TEST(CommandLine, TraceLevelsAreGivenAfterAnEqualsSign) {
  const struct {
    std::vector<const char*> arguments;
    TraceLevels levels;
  } cases[] = {
      {{"--trace"}, {}},
      {{"--trace=irq"}, {.interrupts = true}},
      {{"--trace=steps"}, {.steps = true}},
      {{"--trace=steps,irq"}, {.interrupts = true, .steps = true}},
  };
  for (const auto& c : cases) {
    const Parsed parsed = parse(c.arguments);
    ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed.result)) << c.arguments[0] << ": " << parsed.err;
    const RunOptions& options = std::get<RunOptions>(parsed.result);
    EXPECT_TRUE(options.trace);
    // The whole TraceLevels is compared, so a level switched on by mistake fails the case too.
    EXPECT_EQ(options.traceLevels, c.levels) << c.arguments[0];
  }
  // Without the sign the next word is not a level: an image runner takes no other word.
  EXPECT_TRUE(std::holds_alternative<int>(parse({"--trace", "irq"}).result));
}

// Each refusal names its option. A duration needs a unit, so "10" fails. A number too large for a
// double ("1e400s") is a bad duration, while one that parses but is longer than a run can be is
// "too long". A seed must be plain decimal that fits in 64 bits, with no sign and no hexadecimal
// prefix.
TEST(CommandLine, RefusesBadUsageNamingIt) {
  const struct {
    std::vector<const char*> arguments;
    const char* mentions;
  } cases[] = {
      {{"--for", "10"}, "--for: bad duration '10'"},
      {{"--jitter", "seven"}, "--jitter"},
      {{"--colour"}, "--colour"},
      {{"extra"}, "extra"},
      {{"--scenario"}, "--scenario"},
      // An empty duration is no duration, not the default one.
      {{"--for", ""}, "--for: bad duration ''"},
      {{"--for", "-1ms"}, "--for: bad duration '-1ms'"},
      {{"--for", "1e400s"}, "--for: bad duration '1e400s'"},
      {{"--for", "99999999999999999999h"}, "--for: duration '99999999999999999999h' is too long"},
      // A seed is replayed exactly, so one that would be wrapped or clamped is refused.
      {{"--jitter", "-1"}, "--jitter: bad seed '-1'"},
      {{"--jitter", "18446744073709551616"}, "--jitter: bad seed '18446744073709551616'"},
      {{"--jitter", "99999999999999999999999"}, "--jitter: bad seed '99999999999999999999999'"},
      {{"--jitter", ""}, "--jitter: bad seed ''"},
      {{"--jitter", "+5"}, "--jitter: bad seed '+5'"},
      {{"--jitter", "0x10"}, "--jitter: bad seed '0x10'"},
      {{"--scenario", ""}, "--scenario: the file name is empty"},
      {{"--vcd", ""}, "--vcd: the file name is empty"},
      {{"--lcd-picture", ""}, "--lcd-picture: the file name is empty"},
      {{"--trace=irq,call"}, "--trace: unknown level 'call': the levels are irq, calls, steps and functions"},
      {{"--trace=irq,"}, "--trace: a comma with no level after it"},
  };
  for (const auto& c : cases) {
    const Parsed parsed = parse(c.arguments);
    ASSERT_TRUE(std::holds_alternative<int>(parsed.result)) << c.mentions;
    EXPECT_EQ(std::get<int>(parsed.result), kBadUsage);
    EXPECT_NE(parsed.err.find(c.mentions), std::string::npos) << parsed.err;
  }
}

// --help writes to standard output, not to the error stream, and returns kPassed instead of
// options. Every option the other tests use must appear in its text.
TEST(CommandLine, HelpListsTheOptionsAndSucceeds) {
  const Parsed parsed = parse({"--help"});
  ASSERT_TRUE(std::holds_alternative<int>(parsed.result));
  EXPECT_EQ(std::get<int>(parsed.result), kPassed);
  for (const char* option : {"--scenario", "--for", "--set", "--serial-out", "--vcd", "--trace", "--lcd-picture",
                             "--jitter", "--realtime", "--pty", "--view"}) {
    EXPECT_NE(parsed.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace tarvik::runner
