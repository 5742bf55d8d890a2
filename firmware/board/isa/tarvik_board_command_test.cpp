// Runs the built tarvik-board command as a user does: images made to fault end with status 1, a
// line naming the fault, its source line, the call chain and the virtual time, and the registers;
// bad use is status 2 with a message naming what was wrong, an image whose vector table cannot
// start the processor among it; the stack report, expect var and --jitter on a device image, and
// a scenario cut by --for, failing alike on the image's host build.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "board_command_images.h"
#include "file_text.h"
#include "scratch_directory.h"
#include "text_patterns.h"

namespace tarvik::board::isa {
namespace {

struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};

// The number of the first line of a source file of the tree that holds `text`, or 0.
int lineHolding(const std::string& file, const std::string& text) {
  std::ifstream in(std::filesystem::path(TARVIK_SOURCE_DIR) / file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.find(text) != std::string::npos) {
      return number;
    }
  }
  ADD_FAILURE() << file << " has no line holding " << text;
  return 0;
}

// "function() at file:line" as a regular expression.
std::string calledAt(const std::string& function, const std::string& file, const std::string& text) {
  return test_support::literalPattern(function + " at " + file + ":" + std::to_string(lineHolding(file, text)));
}

class TarvikBoardCommand : public ::testing::Test {
 protected:
  // `arguments` are passed to the shell as they stand.
  CommandResult run(const std::string& arguments) { return runCommand("'" TARVIK_BOARD_COMMAND "' " + arguments); }

  // Any command line, as the shell reads it.
  CommandResult runCommand(const std::string& line) {
    const auto out = directory_ / "stdout";
    const auto err = directory_ / "stderr";
    const std::string command = line + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    return CommandResult{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test_support::fileText(out),
                         test_support::fileText(err)};
  }

  std::filesystem::path write(const std::string& name, const std::string& text) {
    const auto path = directory_ / name;
    std::ofstream(path) << text;
    return path;
  }

  test_support::ScratchDirectory directory_;
};

TEST_F(TarvikBoardCommand, AnImageThatFaultsSaysWhereAlongItsCallChainThenGivesTheRegisters) {
  const std::string flash = "firmware/target/faults/ecriture_flash.cpp";
  const std::string stack = "firmware/target/faults/pile.cpp";
  const std::string reset = ", called from " + calledAt("Reset_Handler()", "firmware/target/startup.c", "main();");
  const std::string registers = R"(((  [a-z0-9 ]{4} 0x[0-9a-f]{8}){4}\n){3}(  [a-z0-9 ]{4} 0x[0-9a-f]{8}){5}\n)";
  struct Case {
    std::string image;
    std::string expected;  // the whole of standard error, as a regular expression
  };
  const Case cases[] = {
      // 10 ms of CyDelay after LED2, then the store into flash.
      {"faute_ecriture_flash",
       R"(the run stopped at 0\.0100\d{5} s: the image faulted: write to flash at 0x00000400, in )" +
           calledAt("ecrireEnFlash()", flash, "*ADRESSE_EN_FLASH =") + ", called from " +
           calledAt("main()", flash, "ecrireEnFlash();") + reset + "\n" + registers},
      // The recursion reaches the guard below the stack in its own frame or in a stub it calls;
      // its levels are told once, with their count.
      {"faute_pile",
       R"(the run stopped at 0\.0000\d{5} s: the image faulted: stack overflow into the guard at 0x2000[0-9a-f]{4}, )"
       R"(in (descendre\(unsigned char\)|LED2_Write\(\)) at [^,]+, )"
       R"((called from descendre\(unsigned char\) at [^,]+, )?called from )" +
           calledAt("descendre(unsigned char)", stack, "SUIVANT((uint8)") + R"( \(\d+ times\), called from )" +
           calledAt("main()", stack, "(void)descendre(0u);") + reset + "\n" + registers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const CommandResult result = run("'" + faultImage(c.image) + "' --for 1s");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(test_support::wholeMatch(result.err, c.expected)) << result.err;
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

std::uint32_t wordAt(const std::string& bytes, std::size_t at, std::size_t size = 4) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    value |= std::uint32_t{static_cast<unsigned char>(bytes.at(at + i))} << (8 * i);
  }
  return value;
}

// Where in the file the words reset reads lie: the bytes of the segment loaded at address 0.
std::size_t vectorTableOffset(const std::string& elf) {
  constexpr std::uint32_t kLoadable = 1;
  const std::uint32_t table = wordAt(elf, 28);
  for (std::uint32_t i = 0; i < wordAt(elf, 44, 2); ++i) {
    const std::size_t header = table + 32 * i;
    if (wordAt(elf, header) == kLoadable && wordAt(elf, header + 12) == 0 && wordAt(elf, header + 16) >= 8) {
      return wordAt(elf, header + 4);
    }
  }
  ADD_FAILURE() << "no segment loads at address 0";
  return 0;
}

std::string hex(std::uint32_t value) {
  std::ostringstream text;
  text << "0x" << std::hex << std::setw(8) << std::setfill('0') << value;
  return text.str();
}

std::string littleEndian(std::uint32_t value) {
  std::string bytes;
  for (unsigned i = 0; i < 4; ++i) {
    bytes += static_cast<char>(value >> (8 * i));
  }
  return bytes;
}

// Each made from a device image by overwriting a few of its bytes.
TEST_F(TarvikBoardCommand, AnImageTheProcessorCannotStartIsBadUseNamingTheFileAndWhy) {
  std::ifstream in(image("fw_serie"), std::ios::binary);
  const std::string original{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const std::size_t table = vectorTableOffset(original);
  const std::uint32_t reset = wordAt(original, table + 4);
  ASSERT_EQ(reset & 1, 1u);
  // The symbol's name in the symbol table's strings, the last section before the section names
  // (the debug information's strings hold it too): one letter changed, the symbol is gone.
  const std::size_t stackTop = original.rfind(std::string("__tarvik_stack_top", 19));
  ASSERT_NE(stackTop, std::string::npos);
  const std::string stackIn = " (vector 0, at 0x00000000) is not a word address in RAM 0x20000004..0x20010000";
  const std::string resetIn = " (vector 1, at 0x00000004) is not a Thumb address in flash or RAM";
  const std::string thumbClear = " (its lowest bit, the Thumb bit, is clear)";
  struct Case {
    std::string file;
    std::size_t offset;
    std::string bytes;
    std::string expected;  // the message after the file's name
  };
  const Case cases[] = {
      {"pile_hors_ram.elf", table, littleEndian(0x30000000), "initial stack pointer 0x30000000" + stackIn},
      {"pile_au_bas_de_la_ram.elf", table, littleEndian(0x20000000), "initial stack pointer 0x20000000" + stackIn},
      {"pile_non_alignee.elf", table, littleEndian(0x2000FFFE), "initial stack pointer 0x2000fffe" + stackIn},
      {"reset_sans_thumb.elf", table + 4, littleEndian(reset & ~1u),
       "reset vector " + hex(reset & ~1u) + resetIn + thumbClear},
      {"reset_dans_la_porte.elf", table + 4, littleEndian(0x40000001), "reset vector 0x40000001" + resetIn},
      {"reset_nul.elf", table + 4, littleEndian(0), "reset vector 0x00000000" + resetIn + thumbClear},
      {"sans_sommet_de_pile.elf", stackTop + 17, "P",
       "no symbol __tarvik_stack_top (the linker script defines the stack)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string patched = original;
    patched.replace(c.offset, c.bytes.size(), c.bytes);
    const auto path = directory_ / c.file;
    std::ofstream(path, std::ios::binary) << patched;
    const CommandResult result = run("'" + path.string() + "' --for 1s");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "tarvik-board: " + path.string() + ": " + c.expected + "\n");
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(TarvikBoardCommand, ReadsTheImagesVariablesAndReportsItsStack) {
  // fw_serie sends its text once per press; its variables come from the ELF's debug information.
  const std::string run300us = "press SW1 for 300us\nwait 20ms\nexpect serial \"abcdef\"\n";
  const auto scenario = write("serie.scn", run300us + "expect var trame \"abcdef\"\n");
  const CommandResult passing = run("'" + image("fw_serie") + "' --scenario '" + scenario.string() + "' --stack-usage");
  EXPECT_EQ(passing.status, 0) << passing.err;
  // The scenario's summary stays the last line.
  EXPECT_TRUE(test_support::wholeMatch(passing.err, R"(stack high-water mark: \d+ of 2048 bytes\n)"
                                                    R"(scenario passed: 4 of 4 steps, 2 expectations checked, )"
                                                    R"(0\.020300000 s of virtual time in \d+\.\d\d s\n)"))
      << passing.err;

  const auto wrong = write("faux.scn", run300us + "expect var trame \"abcdeg\"\n");
  const CommandResult failing = run("'" + image("fw_serie") + "' --scenario '" + wrong.string() + "'");
  EXPECT_EQ(failing.status, 1);
  EXPECT_NE(failing.err.find("faux.scn:4: expect var trame \"abcdeg\": trame is"), std::string::npos) << failing.err;
}

// --for ends the run at the same virtual instant on both builds, so both name the same step not
// reached in the same words; the summary follows, with the same counts.
TEST_F(TarvikBoardCommand, AScenarioCutByForFailsAlikeOnBothBuilds) {
  const auto scenario = write("coupe.scn", "press SW1 for 300us\nwait 2s\nexpect serial \"abcdef\"\n");
  const std::string cut = scenario.string() +
                          ":3: expect serial \"abcdef\": not reached: the run ended at 1.000000000 s (--for), during "
                          "the wait at " +
                          scenario.string() + ":2\n";
  const std::string summary = R"(scenario failed: 2 of 3 steps, 0 expectations checked, 1\.000000000 s of virtual )"
                              R"(time in \d+\.\d\d s\n)";
  for (const std::string& command :
       {"'" TARVIK_BOARD_COMMAND "' '" + image("fw_serie") + "'", "'" + hostImage("fw_serie") + "'"}) {
    SCOPED_TRACE(command);
    const CommandResult result = runCommand(command + " --scenario '" + scenario.string() + "' --for 1s");
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(test_support::wholeMatch(result.err, test_support::literalPattern(cut) + summary)) << result.err;
  }
}

// The interrupts seen alike on both builds: the same handlers entered as often, one at a time,
// and the VCD's handler signal rising at each entry the trace shows.
TEST_F(TarvikBoardCommand, TheTraceOfInterruptsShowsTheSameHandlersOnBothBuilds) {
  std::vector<std::size_t> entriesPerBuild;
  for (const std::string& command :
       {"'" TARVIK_BOARD_COMMAND "' '" + image("fw_systeme") + "'", "'" + hostImage("fw_systeme") + "'"}) {
    SCOPED_TRACE(command);
    const auto vcd = directory_ / "run.vcd";
    const CommandResult result = runCommand(command + " --for 2s --set SW1=0 --trace=irq --vcd '" + vcd.string() + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    const auto edges = test_support::allMatches(result.out, R"(irq   \w+ (enter|return from) (\w+)\n)");
    ASSERT_GT(edges.size(), 4u) << result.out;
    std::size_t entries = 0;
    for (std::size_t i = 0; i < edges.size(); ++i) {
      EXPECT_EQ(edges[i][1] == "enter", i % 2 == 0) << "handlers never nest";
      entries += edges[i][1] == "enter" ? 1 : 0;
    }
    entriesPerBuild.push_back(entries);
    EXPECT_NE(result.out.find("enter ADC_SAR_BAT_ISR"), std::string::npos);
    const std::string dump = test_support::fileText(vcd);
    const auto declared = test_support::firstMatch(dump, R"(\$var wire 1 (\S+) ADC_SAR_1_ISR \$end)");
    ASSERT_TRUE(declared) << dump.substr(0, 1200);
    const auto rises = test_support::allMatches(dump, "\n1" + test_support::literalPattern((*declared)[1]) + "\n");
    EXPECT_EQ(rises.size(), test_support::allMatches(result.out, "enter ADC_SAR_1_ISR\n").size());
  }
  EXPECT_EQ(entriesPerBuild.front(), entriesPerBuild.back());
}

// The component calls seen alike on both builds: the gate's dispatcher on tarvik-board and the
// image's own calls on the host reach the components with the same arguments and results, and a
// handler's calls show between its entry and its return.
TEST_F(TarvikBoardCommand, TheTraceOfCallsShowsTheSameCallsOnBothBuilds) {
  std::vector<std::set<std::string>> callsPerBuild;
  for (const std::string& command :
       {"'" TARVIK_BOARD_COMMAND "' '" + image("fw_systeme") + "'", "'" + hostImage("fw_systeme") + "'"}) {
    SCOPED_TRACE(command);
    const CommandResult result = runCommand(command + " --for 2s --set SW1=0 --trace=calls,irq");
    ASSERT_EQ(result.status, 0) << result.err;
    std::set<std::string>& calls = callsPerBuild.emplace_back();
    for (const auto& call : test_support::allMatches(result.out, R"(  call  ([^\n]*)\n)")) {
      calls.insert(call[1]);
    }
    EXPECT_TRUE(calls.contains(R"(LCD_Char_1_PrintString("Temp : "))")) << result.out.substr(0, 4000);
    const auto handlers = test_support::allMatches(
        result.out,
        R"(irq   ADC_SAR_1 enter ADC_SAR_1_ISR\n(( +\S+ s  call  [^\n]*\n)*)[^\n]* return from ADC_SAR_1_ISR\n)");
    ASSERT_FALSE(handlers.empty()) << result.out.substr(0, 4000);
    for (const auto& handler : handlers) {
      EXPECT_TRUE(test_support::wholeMatch(handler[1], R"( +\S+ s  call  ADC_SAR_1_GetResult16\(\) = \d+\n)"))
          << handler[0];
    }
  }
  EXPECT_EQ(callsPerBuild.front(), callsPerBuild.back());
}

// The functions followed from the ELF's symbols nest as calls do, and agree with what the other
// levels see: each component call passes through its stub, each handler entry through its
// function. The host build cannot follow them and says so.
TEST_F(TarvikBoardCommand, TheTraceOfFunctionsNestsAndAgreesWithCallsAndHandlers) {
  const CommandResult result = runCommand("'" TARVIK_BOARD_COMMAND "' '" + image("fw_systeme") +
                                          "' --for 1s --set SW1=0 --trace=functions,calls,irq");
  ASSERT_EQ(result.status, 0) << result.err;
  std::vector<std::string> open;
  std::map<std::string, std::size_t> entries;
  for (const auto& line : test_support::allMatches(result.out, R"(  func  (enter|return from) ([^\n]+)\n)")) {
    if (line[1] == "enter") {
      open.push_back(line[2]);
      ++entries[line[2]];
    } else {
      ASSERT_FALSE(open.empty()) << "returns from " << line[2] << " with nothing entered";
      ASSERT_EQ(open.back(), line[2]) << "returns from " << line[2] << " inside " << open.back();
      open.pop_back();
    }
  }
  EXPECT_GT(entries["main"], 0u) << result.out.substr(0, 3000);
  std::map<std::string, std::size_t> calls;
  for (const auto& call : test_support::allMatches(result.out, R"(  call  (\w+)\()")) {
    ++calls[call[1]];
  }
  ASSERT_FALSE(calls.empty());
  for (const auto& [component, count] : calls) {
    EXPECT_EQ(entries[component], count) << component;
  }
  EXPECT_EQ(entries["ADC_SAR_1_ISR"], test_support::allMatches(result.out, "irq   ADC_SAR_1 enter").size());
  EXPECT_GT(entries["ADC_SAR_1_ISR"], 0u);

  const CommandResult host = runCommand("'" + hostImage("fw_systeme") + "' --for 1ms --trace=functions");
  EXPECT_EQ(host.status, 2);
  EXPECT_NE(host.err.find("--trace: the level 'functions' is tarvik-board's"), std::string::npos) << host.err;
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
