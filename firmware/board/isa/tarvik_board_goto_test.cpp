// The instruction count and the destinations of a run under gdb-multiarch (`monitor time`'s
// icount, `monitor goto`, --break-at) on the device images: each stepi retires one instruction,
// a point of the run is at the same count in every run, a destination halts where other ways
// of getting there do, registers and variables alike, and a run given destinations then
// continued to its end is the run without gdb, byte for byte.
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "board_command_images.h"
#include "board_under_gdb.h"
#include "file_text.h"
#include "text_patterns.h"

namespace tarvik::board::isa {
namespace {

class TarvikBoardGoto : public BoardUnderGdb {
 protected:
  // gdb's output for `commands` on a run of `elf` with `arguments`, the run over before it returns.
  std::string debug(const std::string& elf, const std::string& arguments, const std::vector<std::string>& commands) {
    const auto port = startBoard(elf, arguments);
    if (!port) {
      return {};
    }
    const std::string output = runGdb(elf, *port, commands);
    status_ = boardStatus();
    return output;
  }

  int status_ = -1;
};

// The icount of each `monitor time` in gdb's output, in order.
std::vector<std::uint64_t> icounts(const std::string& output) {
  static const std::regex time(R"(virtual time \d+\.\d+ s \((\d+) ns\), icount (\d+), \d+ cycles)");
  std::vector<std::uint64_t> counts;
  for (auto match = std::sregex_iterator(output.begin(), output.end(), time); match != std::sregex_iterator();
       ++match) {
    counts.push_back(std::stoull((*match)[2]));
  }
  return counts;
}

// What gdb shows of the image after the marker the commands of readImage() print.
constexpr const char* kReads = "==the image==";
std::vector<std::string> readImage(const std::vector<std::string>& variables) {
  std::vector<std::string> commands = {std::string("echo ") + kReads + "\\n", "monitor time", "info registers", "bt"};
  for (const std::string& variable : variables) {
    commands.push_back("p " + variable);
  }
  commands.push_back("kill");
  return commands;
}

std::string readsIn(const std::string& output) {
  const auto at = output.find(kReads);
  return at == std::string::npos ? std::string{} : output.substr(at);
}

std::vector<std::string> followedBy(std::vector<std::string> commands, const std::vector<std::string>& more) {
  commands.insert(commands.end(), more.begin(), more.end());
  return commands;
}

TEST_F(TarvikBoardGoto, EachStepiRetiresOneInstruction) {
  // Through a component stub, its store into the gate among them, and back into main; then into
  // an interrupt handler from the store of the call that runs it: the handler's entry is no
  // instruction, the store one.
  std::vector<std::string> stepping = {"break Clock_1_Start", "continue", "delete", "monitor time"};
  constexpr int kSteps = 12;
  for (int step = 0; step < kSteps; ++step) {
    stepping.insert(stepping.end(), {"stepi", "monitor time"});
  }
  stepping.push_back("kill");
  const std::string elf = image("fw_systeme");
  const std::string output = debug(elf, "--for 1s", stepping);
  const auto counts = icounts(output);
  ASSERT_EQ(counts.size(), kSteps + 1u) << output;
  for (std::size_t i = 1; i < counts.size(); ++i) {
    EXPECT_EQ(counts[i], counts[i - 1] + 1) << "stepi " << i << " in\n" << output;
  }
  EXPECT_TRUE(test_support::firstMatch(output, R"(\nmain \(\) at \S+fw_systeme/main\.cpp:56\n)")) << output;

  // The fifth entry of the converter's handler, then the store before it, stepped into it.
  const std::string hit = debug(
      elf, "--for 1s",
      {"break ADC_SAR_1_ISR", "continue", "continue", "continue", "continue", "continue", "monitor time", "kill"});
  const auto atHandler = icounts(hit);
  ASSERT_EQ(atHandler.size(), 1u) << hit;
  const std::string into = debug(elf, "--for 1s",
                                 {"monitor goto icount " + std::to_string(atHandler[0] - 1), "continue", "monitor time",
                                  "break ADC_SAR_1_ISR", "stepi", "monitor time", "stepi", "monitor time", "kill"});
  EXPECT_EQ(icounts(into), (std::vector<std::uint64_t>{atHandler[0] - 1, atHandler[0], atHandler[0] + 1})) << into;
  EXPECT_TRUE(test_support::firstMatch(into, R"(gate_stubs\.c(.|\n)*Breakpoint 1\.\d, ADC_SAR_1_ISR \(\))")) << into;
}

TEST_F(TarvikBoardGoto, APointOfTheRunIsAtTheSameIcountInEveryRun) {
  const std::vector<std::string> fifthPass = {
      "break ADC_SAR_1_ISR", "continue", "continue", "continue", "continue", "continue", "monitor time", "kill"};
  const std::string first = debug(image("fw_systeme"), "--for 1s --set SW1=0", fifthPass);
  const std::string second = debug(image("fw_systeme"), "--for 1s --set SW1=0", fifthPass);
  ASSERT_EQ(icounts(first).size(), 1u) << first;
  EXPECT_EQ(icounts(second), icounts(first));
  const auto time = test_support::firstMatch(first, R"(virtual time [^\n]+)");
  ASSERT_TRUE(time);
  EXPECT_NE(second.find((*time)[0]), std::string::npos) << "the same instant and cycles too:\n" << second;
}

struct Arrival {
  std::string image;
  std::string arguments;
  std::string breakpoint;  // a function the run passes
  int passes;              // how many times, to the one halted at
  std::string instant;
  std::vector<std::string> variables;
};

const std::vector<Arrival>& arrivals() {
  static const std::vector<Arrival> cases = {
      {"fw_systeme",
       "--for 1s --set SW1=0",
       "HexToASCII",
       2,
       "250ms",
       {"TEMPERATURE", "VAL_TEMP", "TENSION_BAT", "trame"}},
      {"fw_commande_vanne",
       "--scenario '" TARVIK_SOURCE_DIR "/firmware/images/fw_commande_vanne/etat_test.scn'",
       "AnalyserTrame",
       1,
       "1100ms",
       {"trameCommande", "i", "caractere", "commande"}},
  };
  return cases;
}

TEST_F(TarvikBoardGoto, AnIcountIsWhereABreakpointAtItIsWithTheImageAlike) {
  for (const Arrival& c : arrivals()) {
    SCOPED_TRACE(c.image);
    const std::string elf = image(c.image);
    std::vector<std::string> toBreakpoint = {"break " + c.breakpoint};
    toBreakpoint.insert(toBreakpoint.end(), static_cast<std::size_t>(c.passes), "continue");
    toBreakpoint.push_back("delete");
    const std::string byBreakpoint = debug(elf, c.arguments, followedBy(toBreakpoint, readImage(c.variables)));
    const auto counts = icounts(byBreakpoint);
    ASSERT_EQ(counts.size(), 1u) << byBreakpoint;
    const std::string at = std::to_string(counts[0]);
    const std::string half = std::to_string(counts[0] / 2);
    const std::vector<std::vector<std::string>> otherWays = {
        {"monitor goto icount " + at, "continue"},
        {"monitor goto icount " + half, "continue", "monitor goto icount " + at, "continue"},
    };
    for (const auto& way : otherWays) {
      const std::string output = debug(elf, c.arguments, followedBy(way, readImage(c.variables)));
      EXPECT_TRUE(test_support::firstMatch(output, "goto icount " + at + ": icount " + at + ", ")) << output;
      EXPECT_EQ(readsIn(output), readsIn(byBreakpoint)) << way.front();
    }
  }
}

TEST_F(TarvikBoardGoto, AnInstantIsReachedAtTheSameIcountHoweverItIsAskedFor) {
  for (const Arrival& c : arrivals()) {
    SCOPED_TRACE(c.image);
    const std::string elf = image(c.image);
    const std::string byOption =
        debug(elf, c.arguments + " --break-at " + c.instant, followedBy({"continue"}, readImage(c.variables)));
    const auto arrival = test_support::firstMatch(byOption, R"(--break-at (\d+)\.(\d+) s: icount (\d+), )");
    ASSERT_TRUE(arrival) << byOption;
    EXPECT_TRUE(test_support::firstMatch(byOption, R"(Program received signal SIGTRAP)")) << byOption;
    const std::uint64_t instant = std::stoull(std::string((*arrival)[1]) + std::string((*arrival)[2]));
    const std::string icount = (*arrival)[3];
    const std::vector<std::vector<std::string>> otherWays = {
        {"monitor goto " + c.instant, "continue"},
        {"monitor goto 100ms", "continue", "monitor goto " + c.instant, "continue"},
        {"monitor goto icount " + icount, "continue"},
    };
    for (const auto& way : otherWays) {
      const std::string output = debug(elf, c.arguments, followedBy(way, readImage(c.variables)));
      EXPECT_EQ(readsIn(output), readsIn(byOption)) << way.front() << "\n" << output;
    }
    // At or after the instant, and the first instruction there: the one before it is before it.
    const std::string before =
        debug(elf, c.arguments,
              {"monitor goto icount " + std::to_string(std::stoull(icount) - 1), "continue", "monitor time", "kill"});
    const auto justBefore = test_support::firstMatch(before, R"(virtual time \d+\.\d+ s \((\d+) ns\))");
    ASSERT_TRUE(justBefore) << before;
    const auto reached = test_support::firstMatch(byOption, R"(virtual time \d+\.\d+ s \((\d+) ns\))");
    ASSERT_TRUE(reached);
    EXPECT_GE(std::stoull((*reached)[1]), instant);
    EXPECT_LT(std::stoull((*justBefore)[1]), instant);
  }
}

TEST_F(TarvikBoardGoto, ARunGivenDestinationsAndContinuedToItsEndIsTheRunWithoutGdb) {
  struct Case {
    std::string image;
    std::string arguments;
    std::vector<std::string> commands;
    std::vector<std::string> reached;  // patterns
  };
  const std::vector<Case> cases = {
      {"fw_systeme",
       "--for 300ms --set SW1=0 --jitter 3",
       {"continue", "monitor goto icount 50000", "continue", "stepi", "monitor goto 250ms", "continue", "continue"},
       {"goto icount 50000: icount 50000, ", "goto 0\\.250000000 s: icount \\d+, virtual time 0\\.25"}},
      {"fw_commande_vanne",
       "--scenario '" TARVIK_SOURCE_DIR "/firmware/images/fw_commande_vanne/etat_test.scn'",
       {"continue", "monitor goto icount 150000", "continue", "monitor goto 1105ms", "continue", "stepi", "continue"},
       {"goto icount 150000: icount 150000, ", "goto 1\\.105000000 s: icount \\d+, virtual time 1\\.105"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    const std::string elf = image(c.image);
    const auto recording = [&](const std::string& name) {
      return c.arguments + " --trace --vcd '" + (directory_ / (name + ".vcd")).string() + "' --serial-out '" +
             (directory_ / (name + ".bin")).string() + "'";
    };
    const std::string plain = "'" TARVIK_BOARD_COMMAND "' '" + elf + "' " + recording("alone") + " >'" +
                              (directory_ / "alone.trace").string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(plain.c_str()), 0);
    const std::string output = debug(elf, recording("debugged") + " --break-at 50ms", c.commands);
    EXPECT_EQ(status_, 0);
    EXPECT_TRUE(test_support::firstMatch(output, "--break-at 0\\.050000000 s: icount ")) << output;
    for (const std::string& reached : c.reached) {
      EXPECT_TRUE(test_support::firstMatch(output, reached)) << reached << " is not in\n" << output;
    }
    EXPECT_NE(output.find("exited normally"), std::string::npos) << output;
    const std::string sent = test_support::fileText(directory_ / "alone.bin");
    EXPECT_FALSE(sent.empty());
    EXPECT_EQ(test_support::fileText(directory_ / "debugged.bin"), sent);
    EXPECT_EQ(test_support::fileText(directory_ / "debugged.vcd"), test_support::fileText(directory_ / "alone.vcd"));
    EXPECT_EQ(test_support::fileText(directory_ / "board.out"), test_support::fileText(directory_ / "alone.trace"));
  }
}

TEST_F(TarvikBoardGoto, ADestinationTheRunNeverReachesFailsIt) {
  const std::string output = debug(image("fw_serie"), "--for 100ms --break-at 1s", {"continue"});
  const std::string message =
      "--break-at 1.000000000 s: the run ended before it, at icount \\d+, virtual time "
      "0\\.100000000 s, pc 0x[0-9a-f]{8} in \\w+";
  EXPECT_TRUE(test_support::firstMatch(output, message + R"(\n\[Inferior 1 \(Remote target\) exited with code 01\])"))
      << output;
  EXPECT_TRUE(test_support::firstMatch(test_support::fileText(directory_ / "board.err"), "tarvik-board: " + message));
  EXPECT_EQ(status_, 1);
}

TEST_F(TarvikBoardGoto, WhereToGoIsRefusedNamingWhatIsWrong) {
  struct Refusal {
    std::string command;
    std::string answer;  // a pattern for the whole line
  };
  // Halted at icount 5000, some milliseconds into the run.
  const std::vector<Refusal> refusals = {
      {"monitor goto", R"(monitor goto: say where: an instruction count \(monitor goto icount 250000\) or an instant )"
                       R"(of the run \(monitor goto 1\.5s\))"},
      {"monitor goto icount", R"(monitor goto: icount '' is not a count of instructions \(a whole number\))"},
      {"monitor goto icount 12x", R"(monitor goto: icount '12x' is not a count of instructions \(a whole number\))"},
      {"monitor goto icount 4999",
       R"(monitor goto: icount 4999 is behind the image, at icount 5000: going back is not available yet)"},
      {"monitor goto icount 5000", R"(already at icount 5000)"},
      {"monitor goto 1.5", R"(monitor goto: bad instant '1\.5': write a number and a unit, ns, us, ms, s, min or h )"
                           R"(\(1\.5s, 250ms, 20us\))"},
      {"monitor goto 1.0000000005s", R"(monitor goto: instant '1\.0000000005s' is finer than the clock's nanosecond)"},
      {"monitor goto 1ms", R"(monitor goto: 0\.001000000 s is behind the image, at 0\.0\d{8} s: going back is not )"
                           R"(available yet)"},
  };
  std::vector<std::string> commands = {"monitor goto icount 5000", "continue"};
  for (const Refusal& r : refusals) {
    commands.push_back(r.command);
  }
  commands.push_back("monitor time");
  commands.push_back("kill");
  const std::string output = debug(image("fw_systeme"), "--for 1s", commands);
  for (const Refusal& r : refusals) {
    EXPECT_TRUE(test_support::firstMatch(output, "\n" + r.answer + "\n")) << r.command << " did not answer\n"
                                                                          << r.answer << "\nin\n"
                                                                          << output;
  }
  EXPECT_EQ(icounts(output), std::vector<std::uint64_t>{5000}) << "none of them moved the image";
}

TEST_F(TarvikBoardGoto, BadBreakAtIsBadUseNamingTheOption) {
  struct Case {
    std::string arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"--break-at", "tarvik-board: --break-at needs an instant of virtual time (e.g. 1.5s)\n"},
      {"--break-at soon",
       "tarvik-board: --break-at: bad instant 'soon': write a number and a unit, ns, us, ms, s, min or h (1.5s, "
       "250ms, 20us)\n"},
      {"--break-at 1s --break-at 2s", "tarvik-board: --break-at is given more than once\n"},
      {"--break-at 1s", "tarvik-board: --break-at halts the run for gdb: give --gdb PORT too\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto err = directory_ / "err";
    const std::string command = "'" TARVIK_BOARD_COMMAND "' '" + image("fw_serie") + "' --for 1s " + c.arguments +
                                " >/dev/null 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2);
    EXPECT_EQ(test_support::fileText(err), c.message);
  }
}

}  // namespace
}  // namespace tarvik::board::isa
