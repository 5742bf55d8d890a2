// Runs the built tarvik-frames command on capture files: its output, its summary and its exit
// status, for a good capture, standard input, bad usage and a missing file.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "frame_decoder/test_captures.h"
#include "scratch_directory.h"

namespace tarvik::frames {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::concat;
using testing::deviceFrame;

struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};

class TarvikFramesCommand : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::string& name, const Bytes& bytes) {
    const auto path = directory_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // `arguments` are passed to the shell as they stand.
  CommandResult run(const std::string& arguments) {
    const auto out = directory_ / "stdout";
    const auto err = directory_ / "stderr";
    const std::string command =
        "'" TARVIK_FRAMES_COMMAND "' " + arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    CommandResult result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = slurp(out);
    result.err = slurp(err);
    return result;
  }

  static std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  test_support::ScratchDirectory directory_;
};

const char* const kExpectedListing =
    "@0 frame 001234 battery 3.7 V temperature 23 °C checksum 8F valid\n"
    "@48 garbage 3 bytes: 78 79 7A\n"
    "@51 frame 001234 battery 3.0 V temperature 56 °C checksum F1 invalid: byte 47 is 0A, expected carriage return 0D\n"
    "@99 cut frame 12 of 48 bytes, the capture ended: 03 FF FF FF 0A 0A 30 30 31 32 33 34\n"
    "frames 2, valid 1, invalid 1, cut 1, garbage bytes 15\n";

Bytes sampleCapture() {
  Bytes badReturn = deviceFrame(30, 56);
  badReturn[47] = 0x0A;
  const Bytes frame = deviceFrame(37, 23);
  return concat({frame, bytesOf("xyz"), badReturn, Bytes(frame.begin(), frame.begin() + 12)});
}

TEST_F(TarvikFramesCommand, ListsEveryFrameAndGarbageRunThenTheSummary) {
  const auto capture = write("capture.bin", sampleCapture());
  const CommandResult fromFile = run("'" + capture.string() + "'");
  EXPECT_EQ(fromFile.status, 0);
  EXPECT_EQ(fromFile.out, kExpectedListing);
  EXPECT_EQ(fromFile.err, "");

  for (const char* stdinForm : {"", "-"}) {
    SCOPED_TRACE(std::string("standard input with arguments '") + stdinForm + "'");
    const CommandResult fromStdin = run(std::string(stdinForm) + " <'" + capture.string() + "'");
    EXPECT_EQ(fromStdin.status, 0);
    EXPECT_EQ(fromStdin.out, kExpectedListing);
  }
}

TEST_F(TarvikFramesCommand, EmptyCaptureGivesOnlyTheSummary) {
  const CommandResult result = run("'" + write("empty.bin", {}).string() + "'");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "frames 0, valid 0, invalid 0, cut 0, garbage bytes 0\n");
}

TEST_F(TarvikFramesCommand, UnreadableFileOrBadUsageExitsWithStatus2) {
  const auto missing = directory_ / "no_such_capture.bin";
  const CommandResult noFile = run("'" + missing.string() + "'");
  EXPECT_EQ(noFile.status, 2);
  EXPECT_EQ(noFile.out, "");
  EXPECT_NE(noFile.err.find(missing.string()), std::string::npos) << noFile.err;
  EXPECT_NE(noFile.err.find("No such file"), std::string::npos) << noFile.err;

  const CommandResult directory = run("'" + directory_.path().string() + "'");
  EXPECT_EQ(directory.status, 2);
  EXPECT_NE(directory.err.find("is a directory"), std::string::npos) << directory.err;

  const CommandResult twoFiles = run("a.bin b.bin");
  EXPECT_EQ(twoFiles.status, 2);
  EXPECT_NE(twoFiles.err, "");

  const CommandResult unknownOption = run("--bogus");
  EXPECT_EQ(unknownOption.status, 2);
  EXPECT_NE(unknownOption.err.find("--bogus"), std::string::npos) << unknownOption.err;
}

}  // namespace
}  // namespace tarvik::frames
