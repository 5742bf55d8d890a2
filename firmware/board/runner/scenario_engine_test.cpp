// Runs of the echo test image driven by scenario texts: the passing path, each kind of failure
// with its file, line and what was there, timeouts in virtual time, the end of a run, and the
// command line's inputs and outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "file_text.h"
#include "host_image_entry.h"
#include "image_variables.h"
#include "scenario/duration.h"
#include "scratch_directory.h"
#include "text_patterns.h"
#include "virtual_board/virtual_board.h"

int echo_image_main();

namespace tarvik::runner {
namespace {

namespace fs = std::filesystem;
using board::kMillisecond;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class EchoImageRun : public ::testing::Test {
 protected:
  fs::path file(const std::string& name) const { return directory_ / name; }

  // Runs `scenario` as t.scn: the status, and the failure's message from after "t.scn:" when
  // one is given.
  void expectRun(const std::string& scenario, int status, const std::string& failure) {
    SCOPED_TRACE(scenario);
    const Outcome outcome = run(scenario);
    EXPECT_EQ(outcome.status, status) << outcome.err;
    if (!failure.empty()) {
      EXPECT_EQ(outcome.err.rfind(file("t.scn").string() + ":" + failure, 0), 0u) << outcome.err;
    }
  }

  // Runs `scenario` written to t.scn; `options` gives everything else.
  Outcome run(const std::string& scenario, RunOptions options = {}) {
    std::ofstream(file("t.scn")) << scenario;
    options.scenario = file("t.scn");
    return runWith(options);
  }

  Outcome runWith(const RunOptions& options) {
    std::ostringstream out;
    std::ostringstream err;
    Outcome outcome;
    HostImageEntry image(echo_image_main, board::imageVariables());
    outcome.status = runImage(options, image, out, err);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
  }

  // Where t.scn's line `line` is named in messages.
  std::string at(int line) const { return file("t.scn").string() + ":" + std::to_string(line) + ": "; }

  // The run's summary line as a pattern: everything but the wall time, which no test may assert.
  static std::string summary(const std::string& outcome, const std::string& virtualTime) {
    return test_support::literalPattern("scenario " + outcome + ", " + virtualTime + " s of virtual time in ") +
           R"(\d+\.\d\d s\n)";
  }

  // Standard error without its last line, the summary, which `summaryPattern` must match.
  static std::string beforeSummary(const Outcome& outcome, const std::string& summaryPattern) {
    const std::size_t last = outcome.err.rfind('\n', outcome.err.size() < 2 ? 0 : outcome.err.size() - 2);
    const std::size_t start = last == std::string::npos ? 0 : last + 1;
    EXPECT_TRUE(test_support::wholeMatch(outcome.err.substr(start), summaryPattern))
        << "the last line is not the summary " << summaryPattern << ":\n"
        << outcome.err;
    return outcome.err.substr(0, start);
  }

 private:
  test_support::ScratchDirectory directory_;
};

TEST_F(EchoImageRun, AScenarioWhoseExpectationsHoldPasses) {
  const Outcome outcome = run(R"(
expect display off          # time 0: main has not started the LCD yet
expect lcd 0 ""
wait-lcd 0 "pret" timeout 500ms
expect display on
send "ab\r"
wait-serial "ab\r" timeout 20ms
expect var octetsRecus 3
expect var dernierOctet 0x0D
expect var ecart -5
expect var ecart 0xFFFB
expect var consigne 21.5
expect var consigne 0x41AC0000  # the same float as its bit pattern
expect var message "pret"
send "T"
wait-lcd 1 "°C"
expect lcd 1 "T=21°C"
press SW1
wait-pin LED2 1 timeout 1ms
release SW1
wait-pin LED2 0 timeout 1ms
send "F"
wait 10ms
expect frames 0             # a frame still on its way out is left for the next serial step
wait 20ms
expect frames 1
send "S"
wait 1ms
expect display off
)");
  EXPECT_EQ(outcome.status, kPassed) << outcome.err;
  EXPECT_EQ(beforeSummary(outcome, summary("passed: 28 of 28 steps, 14 expectations checked", "0.107231000")), "");
}

struct FailureCase {
  const char* scenario;
  int line;
  const char* message;  // what follows "t.scn:LINE: "
};

TEST_F(EchoImageRun, AFailedStepStopsTheRunNamingItsLineAndWhatWasThere) {
  const FailureCase cases[] = {
      {"wait-lcd 0 \"pret\"\nexpect lcd 0 \"ready\"", 2, R"(expect lcd 0 "ready": row 0 shows "pret            ")"},
      {"wait-lcd 0 \"pret\"\nexpect display off", 2, "expect display off: the display is on"},
      {"wait 100ms\nexpect pin LED2 1", 2, "expect pin LED2 1: LED2 is 0"},
      {"wait 100ms\nsend \"abc\"\nwait 5ms\nexpect serial \"abd\"", 4,
       R"(expect serial "abd": sent since the previous serial step: "abc")"},
      {"wait 100ms\nsend \"G\"\nwait 30ms\nexpect frames 1", 4,
       "expect frames 1: found 1 complete frame (1 not valid) and 0 bytes outside any frame since the previous "
       "serial step:\n    @0 frame 001234"},
      {"wait 100ms\nsend \"F\"\nwait 30ms\nexpect frames 2", 4,
       "expect frames 2: found 1 complete frame and 0 bytes outside any frame since the previous serial step:\n"
       "    @0 frame 001234"},
      {"wait 100ms\nsend \"xyF\"\nwait 40ms\nexpect frames 1", 4,
       "expect frames 1: found 1 complete frame and 2 bytes outside any frame since the previous serial step:\n"
       "    @0 "},
      {"wait 100ms\nsend \"xFF\"\nwait 30ms\nexpect frames 2", 4,
       "expect frames 2: found 1 complete frame and 1 byte outside any frame since the previous serial step, and "
       "a frame still going out:\n"},
      {"wait 100ms\nexpect frames 1", 2, "expect frames 1: nothing was sent since the previous serial step"},
      {"wait 100ms\nsend \"xyz\"\nwait 5ms\nexpect var octetsRecus 2", 4,
       "expect var octetsRecus 2: octetsRecus is 3 (0x0003)"},
      {"wait 100ms\nexpect var ecart 5", 2, "ecart is -5 (0xFFFB)"},
      {"wait 100ms\nexpect var consigne 21.25", 2, "consigne is 21.5 (0x41AC0000)"},
      {"wait 100ms\nexpect var consigne 0x41AC0001", 2, "consigne is 21.5 (0x41AC0000)"},
      {"wait 100ms\nexpect var consigne 0x80000000", 2, "consigne is 21.5 (0x41AC0000)"},
      {"wait 100ms\nexpect var message \"pre\"", 2, R"(message is "pret")"},
      {"wait 100ms\nsend \"abc\"\nwait-serial \"abd\" timeout 30ms", 3,
       R"(wait-serial "abd" timeout 30ms: timed out after 30ms: sent since the previous serial step: "abc" (at 0.130000000 s))"},
      {"wait 100ms\nwait-lcd 1 \"T=\" timeout 20ms", 2,
       R"(wait-lcd 1 "T=" timeout 20ms: timed out after 20ms: row 1 shows "                " (at 0.120000000 s))"},
      {"wait 100ms\nwait-pin LED3 1", 2, "wait-pin LED3 1: timed out after 10s: LED3 is 0 (at 10.100000000 s)"},
      // press ... for waits while the button is held, then releases it.
      {"press SW1 for 50ms\nexpect pin SW1 1\nwait-pin LED3 1 timeout 10ms", 3, "(at 0.060000000 s)"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = run(c.scenario);
    EXPECT_EQ(outcome.status, kFailed) << c.scenario;
    EXPECT_EQ(outcome.err.rfind(at(c.line), 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << "got: " << outcome.err << "wanted: " << c.message;
  }
}

TEST_F(EchoImageRun, TheFirstFailureEndsTheRun) {
  RunOptions options;
  options.serialOut = file("serial.bin");
  const Outcome outcome = run("wait 100ms\nexpect pin LED2 1\nsend \"late\"\nwait 10ms", options);
  EXPECT_EQ(outcome.status, kFailed);
  EXPECT_EQ(test_support::fileText(file("serial.bin")), "");
}

TEST_F(EchoImageRun, AnImageWhoseMainReturnsStillRunsTheScenarioToItsEnd) {
  RunOptions options;
  options.serialOut = file("serial.bin");
  const Outcome outcome = run(R"(
wait 100ms
send "aQb"
wait 20ms
expect var octetsRecus 2       # 'b' is never read: main has returned
expect serial "a"
wait 5s
)",
                              options);
  EXPECT_EQ(outcome.status, kPassed) << outcome.err;
  EXPECT_EQ(test_support::fileText(file("serial.bin")), "a");
}

// The scenario is unfinished, whatever ended the run: the first step not reached is named, with
// the wait the run was in and what that wait saw; the last step, when that wait was it.
TEST_F(EchoImageRun, ARunThatEndsBeforeItsScenarioFailsNamingTheFirstStepNotReached) {
  struct Case {
    std::string scenario;
    std::optional<board::Nanoseconds> runFor;
    std::string failure;  // the first line of standard error, as a pattern, after "t.scn:"
    std::string summary;
  };
  using test_support::literalPattern;
  const std::string pret = "wait-lcd 0 \"pret\"\n";
  const Case cases[] = {
      {"wait 2s\nexpect display off", board::kSecond,
       literalPattern("2: expect display off: not reached: the run ended at 1.000000000 s (--for), during the wait "
                      "at " +
                      file("t.scn").string() + ":1"),
       summary("failed: 1 of 2 steps, 0 expectations checked", "1.000000000")},
      {pret + "wait 2s", board::kSecond, literalPattern("2: wait 2s: not over: the run ended at 1.000000000 s (--for)"),
       summary("failed: 2 of 2 steps, 0 expectations checked", "1.000000000")},
      {"wait-lcd 1 \"jamais\" timeout 1min\nexpect display on", 500 * kMillisecond,
       literalPattern("2: expect display on: not reached: the run ended at 0.500000000 s (--for), during the wait "
                      "at " +
                      file("t.scn").string() + R"(:1: row 1 shows "                ")"),
       summary("failed: 1 of 2 steps, 0 expectations checked", "0.500000000")},
      {pret + "wait-var octetsRecus > 0", board::kSecond,
       literalPattern("2: wait-var octetsRecus > 0: not over: the run ended at 1.000000000 s (--for): octetsRecus is "
                      "0 (0x0000)"),
       summary("failed: 2 of 2 steps, 0 expectations checked", "1.000000000")},
      // 'Q' makes main return: with the wait on a variable that no timeout bounds, nothing is left
      // on the clock once the line is quiet.
      {pret + "send \"Q\"\nwait-var octetsRecus > 1\nexpect var octetsRecus 2", std::nullopt,
       literalPattern("4: expect var octetsRecus 2: not reached: the run ended at ") + R"(0\.\d{9})" +
           literalPattern(" s (nothing left that can change), during the wait at " + file("t.scn").string() +
                          ":3: octetsRecus is 1 (0x0001)"),
       test_support::literalPattern("scenario failed: 3 of 4 steps, 0 expectations checked, ") +
           R"(0\.\d{9} s of virtual time in \d+\.\d\d s\n)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    RunOptions options;
    options.runFor = c.runFor;
    const Outcome outcome = run(c.scenario, options);
    EXPECT_EQ(outcome.status, kFailed);
    const std::string failure = beforeSummary(outcome, c.summary);
    EXPECT_TRUE(test_support::wholeMatch(failure, literalPattern(file("t.scn").string() + ":") + c.failure + "\n"))
        << failure;
  }
}

// A run that --for ends at the very instant the scenario's last wait ends is over with it; the
// outputs end at --for.
TEST_F(EchoImageRun, ForAtTheInstantTheScenarioEndsLetsItEnd) {
  for (const char* scenario : {"wait 1s", "press SW1 for 1s", "wait 500ms\nwait-pin LED3 1 timeout 500ms"}) {
    SCOPED_TRACE(scenario);
    RunOptions options;
    options.runFor = board::kSecond;
    options.vcd = file("lines.vcd");
    const Outcome outcome = run(scenario, options);
    const bool timesOut = std::string(scenario).find("LED3") != std::string::npos;
    EXPECT_EQ(outcome.status, timesOut ? kFailed : kPassed) << outcome.err;
    if (timesOut) {
      EXPECT_NE(outcome.err.find("timed out after 500ms: LED3 is 0 (at 1.000000000 s)"), std::string::npos)
          << outcome.err;
    }
    const std::string vcd = test_support::fileText(file("lines.vcd"));
    EXPECT_NE(vcd.find("\n#1000000000\n"), std::string::npos);
    EXPECT_EQ(vcd.find("#1000000001"), std::string::npos);
  }
}

// The summary, the last line, counts the steps begun (a wait the run cut counts) and the
// expectations checked, held or not, and gives the virtual time at the end.
TEST_F(EchoImageRun, TheSummaryCountsTheStepsRunAndTheExpectationsChecked) {
  struct Case {
    const char* scenario;
    std::optional<board::Nanoseconds> runFor;
    const char* failureLine;  // "" for a run that passes
    std::string summary;
  };
  const Case cases[] = {
      {"wait 100ms\nexpect pin LED2 0\nsend \"ab\"\nwait 5ms\nexpect serial \"ab\"", std::nullopt, "",
       summary("passed: 5 of 5 steps, 2 expectations checked", "0.105000000")},
      {"wait 1ms", std::nullopt, "", summary("passed: 1 of 1 step, 0 expectations checked", "0.001000000")},
      {"wait 100ms\nexpect pin LED2 1\nexpect pin LED2 0\nwait 1s", std::nullopt,
       "t.scn:2: expect pin LED2 1: ", summary("failed: 2 of 4 steps, 1 expectation checked", "0.100000000")},
      {"wait 100ms\nwait-pin LED3 1 timeout 10ms\nexpect pin LED3 1", std::nullopt, "t.scn:2: wait-pin LED3 1",
       summary("failed: 2 of 3 steps, 0 expectations checked", "0.110000000")},
      {"expect display off\nwait 100ms\nexpect pin LED2 0", 50 * kMillisecond,
       "t.scn:3: expect pin LED2 0: not reached",
       summary("failed: 2 of 3 steps, 1 expectation checked", "0.050000000")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    RunOptions options;
    options.runFor = c.runFor;
    const Outcome outcome = run(c.scenario, options);
    EXPECT_EQ(outcome.status, std::string_view(c.failureLine).empty() ? kPassed : kFailed);
    const std::string failure = beforeSummary(outcome, c.summary);
    if (std::string_view(c.failureLine).empty()) {
      EXPECT_EQ(failure, "");
    } else {
      EXPECT_EQ(failure.rfind(file(c.failureLine).string(), 0), 0u) << failure;
      EXPECT_EQ(std::count(failure.begin(), failure.end(), '\n'), 1) << "one line: " << failure;
    }
  }
}

// The failure callback (a debugger halting the image) hears of a run cut by --for, since the
// image still runs then; not of one that ended on its own, since there is no image left to halt.
TEST_F(EchoImageRun, TheFailureCallbackHearsOfACutWhileTheImageStillRuns) {
  class Watched final : public ImageEntry {
   public:
    [[nodiscard]] board::ImageVariables variables() const override { return image_.variables(); }
    [[nodiscard]] const board::VariableMemory& memory() const override { return image_.memory(); }
    void stepFailed(std::string_view failure) override { failures.emplace_back(failure); }
    void run(board::VirtualBoard& board) override { image_.run(board); }
    std::vector<std::string> failures;

   private:
    HostImageEntry image_{echo_image_main, board::imageVariables()};
  };
  std::ofstream(file("t.scn")) << "wait-lcd 0 \"pret\"\nsend \"Q\"\nwait-var octetsRecus > 1\nwait 1s";
  struct Case {
    std::optional<board::Nanoseconds> runFor;
    std::size_t calls;
  };
  for (const Case& c : {Case{100 * kMillisecond, 1}, Case{std::nullopt, 0}}) {
    Watched image;
    RunOptions options;
    options.scenario = file("t.scn");
    options.runFor = c.runFor;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runImage(options, image, out, err), kFailed);
    ASSERT_EQ(image.failures.size(), c.calls) << err.str();
    if (c.calls > 0) {
      EXPECT_EQ(err.str().rfind(image.failures.front() + "\n", 0), 0u) << err.str();
    }
  }
}

// Finding the image's variables reads its whole executable's debug information: a run looks for
// them only when a step names one.
int variablesSought = 0;
board::ImageVariables soughtEchoVariables() {
  ++variablesSought;
  return board::imageVariables();
}

TEST_F(EchoImageRun, FindsTheImagesVariablesOnlyWhenAStepNamesOne) {
  struct Case {
    const char* scenario;
    bool sought;
  };
  const Case cases[] = {
      {"wait-lcd 0 \"pret\"\nsend \"ab\"\nwait 5ms\nexpect serial \"ab\"\nlog lcd", false},
      {"wait 5ms\nlog var octetsRecus", true},
  };
  for (const Case& c : cases) {
    std::ofstream(file("t.scn")) << c.scenario;
    RunOptions options;
    options.scenario = file("t.scn");
    HostImageEntry image(echo_image_main, board::ImageVariables::foundWhenAsked(soughtEchoVariables));
    variablesSought = 0;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runImage(options, image, out, err), kPassed) << err.str();
    EXPECT_EQ(variablesSought > 0, c.sought) << c.scenario;
  }
}

TEST_F(EchoImageRun, WithNeitherScenarioNorForTheRunLastsTenSeconds) {
  RunOptions options;
  options.vcd = file("lines.vcd");
  const Outcome outcome = runWith(options);
  EXPECT_EQ(outcome.status, kPassed) << outcome.err;
  const std::string vcd = test_support::fileText(file("lines.vcd"));
  const std::string last = "#" + std::to_string(kDefaultRunLength);
  ASSERT_GE(vcd.size(), last.size() + 1);
  EXPECT_NE(vcd.rfind(last), std::string::npos);
  EXPECT_EQ(vcd.find('#', vcd.rfind(last) + 1), std::string::npos) << "nothing after the end of the run";
}

// A test's own board, installed around a run, is the current one again after it: the run's board
// does not leave the test with none.
TEST_F(EchoImageRun, TheBoardInstalledBeforeTheRunIsTheCurrentOneAfterIt) {
  board::ScopedBoard outer;
  RunOptions options;
  options.runFor = 10 * kMillisecond;
  const Outcome outcome = runWith(options);
  EXPECT_EQ(outcome.status, kPassed) << outcome.err;
  EXPECT_EQ(&board::currentBoard(), &*outer);
  EXPECT_EQ(outer->now(), 0) << "the run went on the outer board";
}

TEST_F(EchoImageRun, SettingsApplyAtTimeZeroBeforeMain) {
  RunOptions options;
  options.settings = {"SW1=0", "battery=4.2"};
  const Outcome outcome = run("expect pin SW1 0\nwait-pin LED2 1 timeout 100ms", options);
  EXPECT_EQ(outcome.status, kPassed) << outcome.err;
}

struct RefusalCase {
  const char* scenario;
  std::vector<std::string> settings;
  const char* message;
};

TEST_F(EchoImageRun, MistakesFoundBeforeTheRunAreBadUsageAndNothingRuns) {
  const RefusalCase cases[] = {
      {"wait 1s\nexpect var nope 1",
       {},
       "t.scn:2: the image has no variable 'nope' (it has: octetsRecus, dernierOctet"},
      {"expect var octetsRecus \"3\"", {}, "t.scn:1: octetsRecus (uint16): write its value as a number"},
      {"expect var octetsRecus 65536",
       {},
       "t.scn:1: octetsRecus (uint16): '65536' is not a whole number from 0 to 65535 (or 0x0 to 0xFFFF)"},
      {"expect var dernierOctet -1", {}, "dernierOctet (uint8): '-1' is not a whole number"},
      {"expect var ecart 0x10000", {}, "ecart (int16): the bit pattern '0x10000' is wider than its 16 bits"},
      {"expect var dernierOctet 0x0000100",
       {},
       "dernierOctet (uint8): the bit pattern '0x0000100' is wider than its 8 bits"},
      {"expect var ecart 1.5", {}, "ecart (int16): '1.5' is not"},
      {"expect var consigne 0x100000000",
       {},
       "consigne (float): the bit pattern '0x100000000' is wider than its 32 bits"},
      {"expect var consigne 0x10000000000000000000000",
       {},
       "consigne (float): the bit pattern '0x10000000000000000000000' is wider than its 32 bits"},
      {"expect var consigne -0x1", {}, "consigne (float): '-0x1': a 0x bit pattern takes no sign"},
      {"expect var consigne 1e39", {}, "consigne (float): '1e39' is not a decimal number a float can hold"},
      {"expect var message 5", {}, "message (byte array): write its value as a text in double quotes"},
      {"expect var message \"123456789\"", {}, "message (byte array): 8 bytes cannot hold the 9 bytes"},
      {"send \"x\"\nfly", {}, "t.scn:2: unknown step 'fly'"},
      {"wait 1s\nwait-var nope > 1", {}, "t.scn:2: the image has no variable 'nope' (it has: octetsRecus"},
      {"wait 1s\nlog var nope", {}, "t.scn:2: the image has no variable 'nope'"},
      {"wait-var octetsRecus > -1", {}, "t.scn:1: octetsRecus (uint16): '-1' is not a whole number from 0 to 65535"},
      {"wait-var message < \"b\"",
       {},
       "t.scn:1: message (byte array): a byte array has no order: compare it with == or !=, not <"},
      {"wait-var consigne >= \"1\"", {}, "t.scn:1: consigne (float): write its value as a number"},
      {"wait-var ecart == 0x10000", {}, "t.scn:1: ecart (int16): the bit pattern '0x10000' is wider than its 16 bits"},
      {"wait 1s", {"SW1=maybe"}, "--set SW1=maybe: bad level 'maybe'"},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.settings = c.settings;
    options.serialOut = file("serial.bin");
    fs::remove(file("serial.bin"));
    const Outcome outcome = run(c.scenario, options);
    EXPECT_EQ(outcome.status, kBadUsage) << c.scenario;
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << "got: " << outcome.err << "wanted: " << c.message;
    EXPECT_FALSE(fs::exists(file("serial.bin"))) << "the run started: " << c.scenario;
  }
}

TEST_F(EchoImageRun, AMissingScenarioFileIsBadUsage) {
  RunOptions options;
  options.scenario = file("missing.scn");
  const Outcome outcome = runWith(options);
  EXPECT_EQ(outcome.status, kBadUsage);
  EXPECT_EQ(outcome.err, file("missing.scn").string() + ": cannot open the scenario file\n");
}

// Every output is checked before the run: a path that cannot be written is bad usage, and the
// scenario's picture step shows whether anything ran.
TEST_F(EchoImageRun, AnOutputThatCannotBeCreatedIsBadUsageAndNothingRuns) {
  fs::create_directories(file("a-folder"));
  const struct {
    std::optional<fs::path> RunOptions::*output;
    const char* name;
    const char* path;
  } cases[] = {
      {&RunOptions::serialOut, "--serial-out", "no/such/dir/serial.bin"},
      {&RunOptions::vcd, "--vcd", "no/such/dir/lines.vcd"},
      {&RunOptions::lcdPicture, "--lcd-picture", "no/such/dir/end.png"},
      {&RunOptions::lcdPicture, "--lcd-picture", "a-folder"},
  };
  for (const auto& c : cases) {
    RunOptions options;
    options.*c.output = file(c.path);
    fs::remove(file("ran.png"));
    const Outcome outcome = run("picture " + file("ran.png").string() + "\nwait 1ms", options);
    EXPECT_EQ(outcome.status, kBadUsage) << c.name << " " << c.path << ": " << outcome.err;
    EXPECT_EQ(outcome.err.rfind(std::string(c.name) + ": cannot create ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find("'" + file(c.path).string() + "'"), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(file("ran.png"))) << "the run started: " << c.name << " " << c.path;
  }
}

// A refusal costs no file its content, and leaves no file behind.
TEST_F(EchoImageRun, ARefusedOutputLeavesTheOtherFilesAsTheyWere) {
  std::ofstream(file("serial.bin")) << "an earlier capture";
  RunOptions options;
  options.serialOut = file("serial.bin");
  options.lcdPicture = file("end.png");
  options.vcd = file("no/such/dir/lines.vcd");
  const Outcome outcome = run("wait 1ms", options);
  EXPECT_EQ(outcome.status, kBadUsage) << outcome.err;
  EXPECT_EQ(test_support::fileText(file("serial.bin")), "an earlier capture");
  EXPECT_FALSE(fs::exists(file("end.png")));
}

TEST_F(EchoImageRun, APictureFileThatIsNotThereYetIsLeftToTheEndOfTheRun) {
  RunOptions options;
  options.lcdPicture = file("end.png");
  const Outcome outcome = run("wait-lcd 0 \"pret\"\nexpect var octetsRecus 1", options);
  EXPECT_EQ(outcome.status, kFailed) << outcome.err;
  EXPECT_EQ(test_support::fileText(file("end.png")).substr(0, 4), "\x89PNG")
      << "written even when an expectation failed";
}

TEST_F(EchoImageRun, AScenarioThatIsAFolderIsBadUsage) {
  RunOptions options;
  options.scenario = file("");
  options.serialOut = file("serial.bin");
  const Outcome outcome = runWith(options);
  EXPECT_EQ(outcome.status, kBadUsage);
  EXPECT_NE(outcome.err.find("is a folder, not a scenario file"), std::string::npos) << outcome.err;
  EXPECT_FALSE(fs::exists(file("serial.bin"))) << "the run started";
}

// A failing step is shown as written, but bytes a terminal would act on are escaped there too.
TEST_F(EchoImageRun, AFailedStepShowsItsLineEscaped) {
  const Outcome outcome = run("wait 10ms\nexpect serial \"\x1b[2J\"");
  EXPECT_EQ(outcome.status, kFailed);
  EXPECT_EQ(outcome.err.rfind(at(2) + "expect serial \"\\x1B[2J\": sent since", 0), 0u) << outcome.err;
  EXPECT_EQ(outcome.err.find('\x1b'), std::string::npos) << outcome.err;
}

TEST_F(EchoImageRun, WritesSerialTraceAndPictures) {
  RunOptions options;
  options.serialOut = file("serial.bin");
  options.trace = true;
  options.lcdPicture = file("end.png");
  const std::string scenario =
      "wait-lcd 0 \"pret\"\nsend \"hi\\x00\\xFF\"\nwait 10ms\npicture " + file("step.png").string() + "\n";
  const Outcome outcome = run(scenario, options);
  EXPECT_EQ(outcome.status, kPassed) << outcome.err;
  // The NUL is read as "nothing", so the image echoes the others.
  EXPECT_EQ(test_support::fileText(file("serial.bin")), std::string("hi\xFF"));
  EXPECT_NE(outcome.out.find("pret"), std::string::npos) << outcome.out;
  for (const char* picture : {"step.png", "end.png"}) {
    EXPECT_EQ(test_support::fileText(file(picture)).substr(0, 4), "\x89PNG") << picture;
  }
}

TEST_F(EchoImageRun, APictureThatCannotBeWrittenFailsItsStep) {
  const Outcome outcome = run("wait 1ms\npicture " + file("no/dir/p.png").string());
  EXPECT_EQ(outcome.status, kFailed);
  EXPECT_EQ(outcome.err.rfind(at(2), 0), 0u) << outcome.err;
}

// serial-mark forgets what was sent before it: a wait for a carriage return then waits for a new
// one, where without the mark it would find the echoed one at once.
TEST_F(EchoImageRun, SerialMarkMakesTheNextSerialStepLookOnlyAtWhatIsSentAfterIt) {
  const std::string echoed = "wait-lcd 0 \"pret\"\nsend \"ab\\r\"\nwait 5ms\n";
  const std::string next =
      "send \"c\\r\"\nwait-serial \"\\r\" timeout 20ms\nexpect var octetsRecus 5\nexpect serial \"\"";
  struct Case {
    std::string scenario;
    int status;
    std::string failure;  // after "t.scn:"
  };
  const Case cases[] = {
      {echoed + "serial-mark\n" + next, kPassed, ""},
      {echoed + next, kFailed, "6: expect var octetsRecus 5: octetsRecus is 3 (0x0003)"},
      {echoed + "serial-mark\nwait-serial \"\\r\" timeout 20ms", kFailed,
       R"(5: wait-serial "\r" timeout 20ms: timed out after 20ms: sent since the previous serial step: "")"},
  };
  for (const Case& c : cases) {
    expectRun(c.scenario, c.status, c.failure);
  }
}

// With the steps level the trace shows each step as it starts, at its instant, as it is written.
TEST_F(EchoImageRun, TheTraceOfStepsShowsEachStepAsItStarts) {
  RunOptions options;
  options.trace = true;
  options.traceLevels.steps = true;
  const Outcome outcome = run("wait 1ms\nsend \"a\"\nwait 2ms\n", options);
  ASSERT_EQ(outcome.status, kPassed) << outcome.err;
  const std::string where = test_support::literalPattern(file("t.scn").string());
  EXPECT_TRUE(test_support::firstMatch(outcome.out, R"( 0\.000000 s  step  )" + where + R"(:1: wait 1ms\n(.|\n)*)" +
                                                        R"( 0\.001000 s  step  )" + where + R"(:2: send "a"\n)" +
                                                        R"( *0\.001000 s  step  )" + where + R"(:3: wait 2ms\n)"))
      << outcome.out;
  options.traceLevels.steps = false;
  EXPECT_EQ(run("wait 1ms\n", options).out.find("step"), std::string::npos) << "not without the level";
}

// A log step shows its value on standard error, with the instant, and as a `log` line of the trace.
TEST_F(EchoImageRun, LogStepsShowWhatIsThereOnStandardErrorAndInTheTrace) {
  RunOptions options;
  options.trace = true;
  const Outcome outcome =
      run("wait-lcd 0 \"pret\"\nlog var ecart\nlog var consigne\nlog var message\nsend \"T\"\nwait 10ms\nlog lcd\n"
          "press SW1\nwait 1ms\nlog pins",
          options);
  EXPECT_EQ(outcome.status, kPassed) << outcome.err;
  const std::string where = file("t.scn").string();
  struct Shown {
    int line;
    std::string step;
    std::string shown;
  };
  const Shown logged[] = {
      {2, "log var ecart", "ecart is -5 (0xFFFB)"},
      {3, "log var consigne", "consigne is 21.5 (0x41AC0000)"},
      {4, "log var message", "message is \"pret\""},
      {7, "log lcd",
       "row 0 \"pret            \", row 1 \"T=21\xC2\xB0"
       "C          \", display on"},
      {10, "log pins", "SW1 0, Pin_7 0, BP1 1, BP2 1, alim 0, CommandeDeclenchement 0, LED2 1, LED3 0"},
  };
  std::string lines;
  for (const Shown& s : logged) {
    lines +=
        test_support::literalPattern(where + ":" + std::to_string(s.line) + ": " + s.step + ": " + s.shown + " (at ") +
        R"(0\.\d{9} s\)\n)";
    EXPECT_TRUE(test_support::firstMatch(outcome.out,
                                         R"(\n +0\.\d{6} s  log   )" + test_support::literalPattern(s.shown + "\n")))
        << s.step << " is not in the trace:\n"
        << outcome.out;
  }
  EXPECT_TRUE(test_support::wholeMatch(
      beforeSummary(outcome, summary("passed: 10 of 10 steps, 0 expectations checked", "0.083909000")), lines))
      << outcome.err;
}

// wait-var returns at the write itself, between two operations of the image, not at a later
// look: the echo image counts each byte as it reads it, and the next byte is half a millisecond
// behind. Without a timeout the wait lasts as long as the run.
TEST_F(EchoImageRun, WaitVarReturnsWhenTheImageWritesTheVariable) {
  struct Case {
    const char* scenario;
    int status;
    std::string failure;  // after "t.scn:"
  };
  const Case cases[] = {
      {"wait-lcd 0 \"pret\"\nsend \"abc\"\nwait-var octetsRecus >= 2 timeout 5ms\nexpect var octetsRecus 2\n"
       "expect var dernierOctet 0x62\nwait-var octetsRecus == 3\nexpect var dernierOctet 0x63",
       kPassed, ""},
      {"wait-lcd 0 \"pret\"\nwait-var ecart < 0 timeout 1ms\nwait-var consigne > 21.25 timeout 1ms\n"
       "wait-var message != \"\" timeout 1ms\nwait-var message == \"pret\" timeout 1ms",
       kPassed, ""},
      {"wait-lcd 0 \"pret\"\nsend \"ab\"\nwait-var octetsRecus > 2 timeout 5ms", kFailed,
       "3: wait-var octetsRecus > 2 timeout 5ms: timed out after 5ms: octetsRecus is 2 (0x0002) (at "},
  };
  for (const Case& c : cases) {
    expectRun(c.scenario, c.status, c.failure);
  }
}

}  // namespace
}  // namespace tarvik::runner
