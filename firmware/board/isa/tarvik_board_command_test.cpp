// Runs the built tarvik-board command as a user does: images made to fault end with status 1 and
// one message naming the fault, the program counter, the function and the virtual time; bad use
// is status 2 with a message naming what was wrong; the stack report, expect var and --jitter on
// a device image.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "scratch_directory.h"

namespace tarvik::board::isa {
namespace {

struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string image(const std::string& name) { return TARVIK_TARGET_BIN_DIR "/" + name + ".elf"; }
std::string faultImage(const std::string& name) { return TARVIK_TARGET_TEST_BIN_DIR "/" + name + ".elf"; }

class TarvikBoardCommand : public ::testing::Test {
 protected:
  // `arguments` are passed to the shell as they stand.
  CommandResult run(const std::string& arguments) {
    const auto out = directory_ / "stdout";
    const auto err = directory_ / "stderr";
    const std::string command =
        "'" TARVIK_BOARD_COMMAND "' " + arguments + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    return CommandResult{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
  }

  std::filesystem::path write(const std::string& name, const std::string& text) {
    const auto path = directory_ / name;
    std::ofstream(path) << text;
    return path;
  }

  test_support::ScratchDirectory directory_;
};

TEST_F(TarvikBoardCommand, AnImageThatFaultsEndsWithOneMessageNamingTheFaultPcFunctionAndTime) {
  struct Case {
    std::string image;
    std::string expected;  // the whole of standard error, as a regular expression
  };
  const Case cases[] = {
      // 10 ms of CyDelay after LED2, then the store into flash.
      {"faute_ecriture_flash", R"(the run stopped at 0\.0100\d{5} s: the image faulted: write to flash at 0x00000400, )"
                               R"(pc 0x[0-9a-f]{8} in ecrireEnFlash\(\)\n)"},
      // The recursion reaches the guard below the stack in its own frame or in a stub it calls.
      {"faute_pile",
       R"(the run stopped at 0\.0000\d{5} s: the image faulted: stack overflow into the guard at 0x2000[0-9a-f]{4}, )"
       R"(pc 0x[0-9a-f]{8} in (descendre\(unsigned char\)|LED2_Write)\n)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const CommandResult result = run("'" + faultImage(c.image) + "' --for 1s");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(std::regex_match(result.err, std::regex(c.expected))) << result.err;
  }
}

TEST_F(TarvikBoardCommand, BadUseIsStatusTwoWithAMessageThatNamesIt) {
  const auto text = write("notes.elf", "not an image\n");
  struct Case {
    std::string arguments;
    std::string expected;  // found in standard error
  };
  const Case cases[] = {
      {"", "Usage: tarvik-board ELF"},
      {"--for 1s '" + image("fw_serie") + "'", "the first argument is the image's ELF file, not the option '--for'"},
      {"'" + (directory_ / "absent.elf").string() + "'", "absent.elf"},
      {"'" + text.string() + "'", "notes.elf"},
      {"'" TARVIK_BOARD_COMMAND "'", "tarvik-board"},
      {"'" + image("fw_serie") + "' --for soon", "soon"},
      {"'" + image("fw_serie") + "' --scenario '" + (directory_ / "absent.scn").string() + "'", "absent.scn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CommandResult result = run(c.arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find(c.expected), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(TarvikBoardCommand, ReadsTheImagesVariablesAndReportsItsStack) {
  // fw_serie sends its text once per press; its variables come from the ELF's debug information.
  const std::string run300us = "press SW1 for 300us\nwait 20ms\nexpect serial \"abcdef\"\n";
  const auto scenario = write("serie.scn", run300us + "expect var trame \"abcdef\"\n");
  const CommandResult passing = run("'" + image("fw_serie") + "' --scenario '" + scenario.string() + "' --stack-usage");
  EXPECT_EQ(passing.status, 0) << passing.err;
  EXPECT_TRUE(std::regex_match(passing.err, std::regex(R"(stack high-water mark: \d+ of 2048 bytes\n)")))
      << passing.err;

  const auto wrong = write("faux.scn", run300us + "expect var trame \"abcdeg\"\n");
  const CommandResult failing = run("'" + image("fw_serie") + "' --scenario '" + wrong.string() + "'");
  EXPECT_EQ(failing.status, 1);
  EXPECT_NE(failing.err.find("faux.scn:4: expect var trame \"abcdeg\": trame is"), std::string::npos) << failing.err;
}

TEST_F(TarvikBoardCommand, JitterGivesAnotherInterleavingThatASeedReplaysExactly) {
  const std::string demo =
      "'" + image("fw_systeme") + "' --scenario '" TARVIK_SOURCE_DIR "/scenarios/demo.scn' --trace";
  const CommandResult plain = run(demo);
  const CommandResult seeded = run(demo + " --jitter 7");
  const CommandResult again = run(demo + " --jitter 7");
  const CommandResult other = run(demo + " --jitter 8");
  for (const CommandResult* result : {&plain, &seeded, &again, &other}) {
    EXPECT_EQ(result->status, 0) << result->err;
  }
  EXPECT_EQ(seeded.out, again.out);
  EXPECT_NE(seeded.out, plain.out);
  EXPECT_NE(seeded.out, other.out);
}

TEST_F(TarvikBoardCommand, HelpNamesTheImageArgumentAndTheRunnersOptions) {
  const CommandResult result = run("--help");
  EXPECT_EQ(result.status, 0);
  // After the ELF too, help is tarvik-board's, not the runner's under the image's name.
  EXPECT_EQ(run("'" + image("fw_serie") + "' --for 1s --help").out, result.out);
  EXPECT_NE(result.out.find("Usage: tarvik-board ELF"), std::string::npos);
  // One description, tarvik-board's own: not the image runners' besides it.
  EXPECT_EQ(result.out.find("Runs "), result.out.rfind("Runs ")) << result.out;
  for (const char* option : {"--scenario", "--jitter", "--stack-usage"}) {
    EXPECT_NE(result.out.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace tarvik::board::isa
