// Runs of the echo test image driven by scenario texts: the passing path, each kind of failure
// with its file, line and what was there, timeouts in virtual time, the end of a run, and the
// command line's inputs and outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host_image_entry.h"
#include "image_variables.h"
#include "scenario/duration.h"
#include "scratch_directory.h"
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

  static std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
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
  EXPECT_EQ(outcome.err, "");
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
       "expect frames 1: decoded since the previous serial step:\n    @0 frame 001234"},
      {"wait 100ms\nsend \"F\"\nwait 30ms\nexpect frames 2", 4, "expect frames 2: decoded since the previous"},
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
  EXPECT_EQ(readFile(file("serial.bin")), "");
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
  EXPECT_EQ(readFile(file("serial.bin")), "a");
}

TEST_F(EchoImageRun, ForEndsTheRunFirstWithoutFailingIt) {
  RunOptions options;
  options.runFor = 1 * board::kSecond;
  options.vcd = file("lines.vcd");
  const Outcome outcome = run("wait 2s\nexpect display off", options);
  EXPECT_EQ(outcome.status, kPassed) << outcome.err;
  const std::string vcd = readFile(file("lines.vcd"));
  EXPECT_NE(vcd.find("\n#1000000000\n"), std::string::npos);
  EXPECT_EQ(vcd.find("#2000000000"), std::string::npos);
}

TEST_F(EchoImageRun, WithNeitherScenarioNorForTheRunLastsTenSeconds) {
  RunOptions options;
  options.vcd = file("lines.vcd");
  const Outcome outcome = runWith(options);
  EXPECT_EQ(outcome.status, kPassed) << outcome.err;
  const std::string vcd = readFile(file("lines.vcd"));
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
  EXPECT_EQ(readFile(file("serial.bin")), "an earlier capture");
  EXPECT_FALSE(fs::exists(file("end.png")));
}

TEST_F(EchoImageRun, APictureFileThatIsNotThereYetIsLeftToTheEndOfTheRun) {
  RunOptions options;
  options.lcdPicture = file("end.png");
  const Outcome outcome = run("wait-lcd 0 \"pret\"\nexpect var octetsRecus 1", options);
  EXPECT_EQ(outcome.status, kFailed) << outcome.err;
  EXPECT_EQ(readFile(file("end.png")).substr(0, 4), "\x89PNG") << "written even when an expectation failed";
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
  EXPECT_EQ(readFile(file("serial.bin")), std::string("hi\xFF"));
  EXPECT_NE(outcome.out.find("pret"), std::string::npos) << outcome.out;
  for (const char* picture : {"step.png", "end.png"}) {
    EXPECT_EQ(readFile(file(picture)).substr(0, 4), "\x89PNG") << picture;
  }
}

TEST_F(EchoImageRun, APictureThatCannotBeWrittenFailsItsStep) {
  const Outcome outcome = run("wait 1ms\npicture " + file("no/dir/p.png").string());
  EXPECT_EQ(outcome.status, kFailed);
  EXPECT_EQ(outcome.err.rfind(at(2), 0), 0u) << outcome.err;
}

}  // namespace
}  // namespace tarvik::runner
