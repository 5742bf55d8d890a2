// tarvik-board --gdb as a user drives it: Debian's gdb-multiarch in batch mode attached to a run
// of a device image (or one made to fault), each case a gdb script and what its output and the
// run's exit status must show. Skipped where gdb-multiarch is not installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board_command_images.h"
#include "board_under_gdb.h"
#include "file_text.h"
#include "scratch_directory.h"
#include "text_patterns.h"

namespace tarvik::board::isa {
namespace {

// The processor time a process has used, user and system, in clock ticks (a hundredth of a
// second on Linux); 0 once it is gone.
long processorTicks(pid_t process) {
  std::istringstream stat(test_support::fileText("/proc/" + std::to_string(process) + "/stat"));
  std::string field;
  long ticks = 0;
  // The name (field 2) has no spaces in it here; utime and stime are fields 14 and 15.
  for (int index = 1; index <= 15 && stat >> field; ++index) {
    if (index >= 14) {
      ticks += std::stol(field);
    }
  }
  return ticks;
}

// "$1 = 0x1234abcd" and the like, matched anywhere in the output; a pattern, not a literal.
struct Debugging {
  std::string name;
  std::string elf;
  std::string boardArguments;
  std::vector<std::string> gdbCommands;
  std::vector<std::string> expected;
  int status;
};

class TarvikBoardGdb : public BoardUnderGdb {};

TEST_F(TarvikBoardGdb, ScriptsShowWhatTheRunDoes) {
  const std::string systeme = image("fw_systeme");
  const auto failing = directory_ / "failing.scn";
  std::ofstream(failing) << "wait 300ms\nexpect var TEMPERATURE 99\n";
  const std::vector<Debugging> cases{
      {"registers by the target description, memory where it is mapped, flash refused",
       systeme,
       "--for 1s",
       {"info registers pc msp primask", "set $r4 = 0x1234abcd", "p/x $r4", "set $primask = 0", "p $primask",
        "set var TEMPERATURE = 77", "p TEMPERATURE", "set {int}0x100 = 5", "x/2xw 0x40000000", "x/xw 0x30000000",
        "continue"},
       {R"(pc +0x[0-9a-f]+ +0x[0-9a-f]+ <Reset_Handler>)", R"(msp +0x20010000)", R"(primask +0x1 +1)",
        R"(\$1 = 0x1234abcd)", R"(\$2 = 0\n)", R"(\$3 = 77)", R"(Cannot access memory at address 0x100\n)",
        "0x40000000:\t0x00000000\t0x00000000", R"(Cannot access memory at address 0x30000000)",
        R"(\[Inferior 1 \(Remote target\) exited normally\])"},
       0},
      {"a breakpoint in main, next, step into a component call, finish",
       systeme,
       "--for 1s",
       {"break main", "continue", "next", "step", "bt", "finish", "delete", "continue"},
       {R"(Breakpoint 1, main \(\) at \S+fw_systeme/main\.cpp:54)", R"(\n55\t  Clock_1_Start\(\);)",
        R"(#0  Clock_1_Start \(\) at \S+component_operations\.def)",
        R"(#1  0x[0-9a-f]+ in main \(\) at \S+main\.cpp:55)",
        R"(main \(\) at \S+fw_systeme/main\.cpp:56\n56\t  Clock_2_Start\(\);)", R"(exited normally)"},
       0},
      {"a breakpoint in an interrupt handler run while a component call waits, then a watchpoint",
       systeme,
       "--for 1s",
       {"break ADC_SAR_1_ISR", "continue", "bt", "delete", "watch TEMPERATURE", "continue", "stepi", "delete",
        "continue"},
       {R"(Breakpoint 1\.\d, ADC_SAR_1_ISR \(\) at \S+fw_systeme/main\.cpp:30)",
        R"(#0  ADC_SAR_1_ISR \(\)[^\n]*\n#1  <signal handler called>\n#2  \w+ \(\) at \S+gate_stubs\.c:\d+\n#3  0x[0-9a-f]+ in main \(\))",
        R"(Hardware watchpoint 2: TEMPERATURE\n\nOld value = 0\nNew value = 25\n)",
        R"(ADC_SAR_1_ISR \(\) at \S+main\.cpp:31\n31\t  FIN_CONV_TEMP = 1u;)", R"(exited normally)"},
       0},
      {"a read watchpoint on the value main shows, an access watchpoint on the flag it clears",
       systeme,
       "--for 1s --set SW1=0",
       {"rwatch TEMPERATURE", "continue", "delete", "awatch FIN_CONV_TEMP", "continue", "continue", "delete",
        "continue"},
       {R"(Hardware read watchpoint 1: TEMPERATURE\n\nValue = 25\n0x[0-9a-f]+ in main \(\) at \S+fw_systeme/main\.cpp:78\n)",
        R"(Hardware access \(read/write\) watchpoint 2: FIN_CONV_TEMP\n\nOld value = 1 '\\001'\nNew value = 0 '\\000'\n)"
        R"(0x[0-9a-f]+ in main \(\) at \S+fw_systeme/main\.cpp:84\n)",
        R"(exited normally)"},
       0},
      {"the board through monitor commands",
       image("fw_lcd_message"),
       "--for 1s",
       {"break main.cpp:13", "continue", "monitor time", "monitor lcd", "monitor do press BP1", "monitor pins",
        "monitor do wait 1s", "monitor do frobnicate", "monitor nonsense", "delete", "continue"},
       {R"(virtual time 0\.\d+ s \(\d+ ns\), icount \d+, \d+ cycles)", R"(\|    Formation   \|\n\|      KRV4M     \|)",
        R"(done: press BP1)", R"(BP1 +0\nBP2 +1)", R"(monitor do: wait 1s: only a step that acts on the board at once)",
        R"(monitor do: monitor:1: unknown step 'frobnicate')",
        R"(unknown monitor command 'nonsense'; these are known:\nmonitor help)", R"(exited normally)"},
       0},
      {"a fault of the image, then the run's end as its exit status",
       faultImage("faute_ecriture_flash"),
       "--for 1s",
       {"continue", "bt", "continue"},
       {R"(write to flash at 0x00000400, pc 0x[0-9a-f]+ in ecrireEnFlash\(\)\n\nProgram received signal SIGSEGV)",
        R"(#1  0x[0-9a-f]+ in main \(\) at \S+ecriture_flash\.cpp:\d+)",
        R"(\[Inferior 1 \(Remote target\) exited with code 01\])"},
       1},
      {"a failed expectation stops the image where it was, then ends the run",
       systeme,
       "--scenario '" + failing.string() + "'",
       {"continue", "p TEMPERATURE", "p $pc", "continue"},
       {R"(failing\.scn:2: expect var TEMPERATURE 99: [^\n]*25[^\n]*\n\nProgram received signal SIGABRT, Aborted\.)",
        R"(\$1 = 25\n\$2 = \(void \(\*\)\(\)\) 0x[0-9a-f]+ <\w+)",
        R"(\[Inferior 1 \(Remote target\) exited with code 01\])"},
       1},
      {"a detach lets the run go on to its end",
       image("fw_serie"),
       "--for 1s",
       {"break main", "continue", "detach"},
       {R"(Breakpoint 1, main \(\))", R"(\[Inferior 1 \(Remote target\) detached\])"},
       0},
  };
  for (const Debugging& c : cases) {
    SCOPED_TRACE(c.name);
    const auto port = startBoard(c.elf, c.boardArguments);
    if (!port) {
      continue;
    }
    const std::string output = runGdb(c.elf, *port, c.gdbCommands);
    for (const std::string& pattern : c.expected) {
      EXPECT_TRUE(test_support::firstMatch(output, pattern)) << pattern << " is not in\n" << output;
    }
    EXPECT_EQ(boardStatus(), c.status) << test_support::fileText(directory_ / "board.err");
  }
}

// The debugger watches without changing the run: what the image sends, the trace and the VCD
// are the same to the byte.
TEST_F(TarvikBoardGdb, ARunContinuedToItsEndIsTheRunWithoutGdb) {
  const std::string elf = image("fw_serie");
  const auto recording = [this](const std::string& name) {
    return "--for 100ms --set SW1=0 --jitter 3 --trace --vcd '" + (directory_ / (name + ".vcd")).string() +
           "' --serial-out '" + (directory_ / (name + ".bin")).string() + "'";
  };
  const std::string plain = "'" TARVIK_BOARD_COMMAND "' '" + elf + "' " + recording("alone") + " >'" +
                            (directory_ / "alone.trace").string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(plain.c_str()), 0);

  const auto port = startBoard(elf, recording("debugged"));
  ASSERT_TRUE(port);
  const std::string output = runGdb(elf, *port, {"break main.cpp:19", "continue", "continue", "delete", "continue"});
  EXPECT_TRUE(test_support::firstMatch(
      output, R"(Breakpoint 1, main \(\) at \S+fw_serie/main\.cpp:19\n(.|\n)*)"
              R"(Breakpoint 1, main \(\) at \S+fw_serie/main\.cpp:19\n(.|\n)*exited normally)"))
      << output;
  EXPECT_EQ(boardStatus(), 0);
  const std::string sent = test_support::fileText(directory_ / "alone.bin");
  EXPECT_FALSE(sent.empty());
  EXPECT_EQ(test_support::fileText(directory_ / "debugged.bin"), sent);
  EXPECT_EQ(test_support::fileText(directory_ / "debugged.vcd"), test_support::fileText(directory_ / "alone.vcd"));
  const std::string trace = test_support::fileText(directory_ / "alone.trace");
  EXPECT_NE(trace.find(" tx "), std::string::npos) << trace;
  EXPECT_EQ(test_support::fileText(directory_ / "board.out"), trace);
}

// A live run halted by gdb, before its first instruction and at a breakpoint, a second each
// time: the time halted does not count against the pace.
TEST_F(TarvikBoardGdb, ALiveRunHaltedKeepsItsPace) {
  const std::string elf = image("fw_systeme");
  // A quarter of real time: the pace the run must keep is then within reach of an instrumented
  // build on a busy machine, while a halt counted against it would still put the run a second
  // behind.
  const auto port = startBoard(elf, "--realtime 0.25 --for 600ms");
  ASSERT_TRUE(port);
  const std::string output =
      runGdb(elf, *port, {"shell sleep 1", "break ADC_SAR_1_ISR", "continue", "shell sleep 1", "delete", "continue"});
  EXPECT_TRUE(test_support::firstMatch(output, R"(Breakpoint 1\.\d, ADC_SAR_1_ISR (.|\n)*exited normally)")) << output;
  EXPECT_EQ(boardStatus(), 0);
  const std::string err = test_support::fileText(directory_ / "board.err");
  EXPECT_EQ(err.find("cannot keep up"), std::string::npos) << err;
}

// A frame typed into the terminal while the image is halted waits there, and reaches the image
// once it goes on.
TEST_F(TarvikBoardGdb, BytesTypedWhileHaltedWaitInTheTerminal) {
  const std::string elf = image("fw_commande_vanne");
  const auto pty = directory_ / "serial";
  const auto port = startBoard(elf, "--realtime --for 1200ms --pty '" + pty.string() + "'");
  ASSERT_TRUE(port);
  const std::string output =
      runGdb(elf, *port,
             {"break main.cpp:69", "continue", "shell printf \"0012232\\r\\n\" >" + pty.string(), "shell sleep 1",
              "delete", "break AnalyserTrame", "continue", "p trame", "delete", "continue"});
  EXPECT_TRUE(test_support::firstMatch(output, R"(Breakpoint 2, AnalyserTrame (.|\n)*\$1 = [^\n]*"0012232")"))
      << output;
  EXPECT_NE(output.find("exited normally"), std::string::npos) << output;
  EXPECT_EQ(boardStatus(), 0);
}

// Ctrl-C in gdb (its SIGINT) halts a run that would go on for long, where the image is; the board
// answers there, and kill ends the run.
TEST_F(TarvikBoardGdb, CtrlCHaltsTheRunWhereTheImageIs) {
  const std::string elf = image("fw_commande_vanne");
  const auto port = startBoard(elf, "--for 1000s");
  ASSERT_TRUE(port);
  const auto out = directory_ / "gdb.out";
  // gdb itself, not under timeout, which would hand the interrupt on and send it again.
  const std::string command = "exec gdb-multiarch -nx -batch -ex 'target remote 127.0.0.1:" + *port +
                              "' -ex continue -ex 'monitor time' -ex bt -ex kill '" + elf + "' >'" + out.string() +
                              "' 2>&1 </dev/null";
  const pid_t gdb = fork();
  if (gdb == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Interrupted once the image runs: the run, halted until gdb continues, has then used a fifth
  // of a second of processor time.
  const auto giveUp = std::chrono::steady_clock::now() + kPortWait;
  while (processorTicks(board_) < 20 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(gdb, SIGINT);
  const auto gdbGivenUp = std::chrono::steady_clock::now() + kRunEndWait;
  while (waitpid(gdb, nullptr, WNOHANG) != gdb) {
    if (std::chrono::steady_clock::now() > gdbGivenUp) {
      kill(gdb, SIGKILL);
      waitpid(gdb, nullptr, 0);
      ADD_FAILURE() << "gdb did not end";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string output = test_support::fileText(out);
  EXPECT_TRUE(test_support::firstMatch(
      output, R"(Program received signal SIGINT, Interrupt\.\n(0x[0-9a-f]+ in )?\w+ \(.*\n(.|\n)*)"
              R"(virtual time \d+\.\d+ s \(\d+ ns\), icount \d+(.|\n)*#0 (.|\n)*killed\])"))
      << output;
  EXPECT_NE(boardStatus(), -1) << "the run ended once killed";
}

TEST_F(TarvikBoardGdb, ASecondClientIsRefusedAndOneThatLeavesLeavesTheRunHaltedForTheNext) {
  const std::string elf = image("fw_serie");
  const auto port = startBoard(elf, "--for 1s");
  ASSERT_TRUE(port);
  // The first client holds the run while the second tries, then goes without a word; the next
  // one finds the run still before its first instruction.
  const std::string holder = "exec 3<>/dev/tcp/127.0.0.1/" + *port + "; sleep 1; (exec 4<>/dev/tcp/127.0.0.1/" + *port +
                             " && timeout 30 cat <&4) >'" + (directory_ / "second").string() + "' 2>&1";
  ASSERT_EQ(std::system(("bash -c \"" + holder + "\"").c_str()), 0);
  EXPECT_EQ(test_support::fileText(directory_ / "second"), "");
  const std::string output = runGdb(elf, *port, {"p $pc", "continue"});
  EXPECT_TRUE(test_support::firstMatch(output, R"(\$1 = \(void \(\*\)\(\)\) 0x[0-9a-f]+ <Reset_Handler>)")) << output;
  EXPECT_NE(output.find("exited normally"), std::string::npos) << output;
  EXPECT_EQ(boardStatus(), 0);
}

// An image built as host code, under gdb as a plain program, with the `tarvik` command of
// scripts/gdb: the board read and acted on while the image is stopped.
TEST_F(TarvikBoardGdb, AHostBuildShowsItsBoardThroughTheTarvikCommand) {
  const auto out = directory_ / "gdb.out";
  std::string command = "timeout " + std::to_string(kGdbSeconds) +
                        " gdb-multiarch -nx -batch -x '" TARVIK_SOURCE_DIR "/scripts/gdb/tarvik_host.py'";
  // LeakSanitizer cannot work in a process that gdb traces: off, for the sanitized build.
  for (const std::string line : {"set environment ASAN_OPTIONS=detect_leaks=0", "tarvik time", "break AnalyserTrame",
                                 "run", "tarvik time", "tarvik lcd", "tarvik do press BP1", "tarvik pins",
                                 "tarvik do wait 1s", "tarvik frobnicate", "delete", "continue"}) {
    command += " -ex '" + line + "'";
  }
  command += " --args '" + hostImage("fw_commande_vanne") +
             "' --scenario '" TARVIK_SOURCE_DIR "/firmware/images/fw_commande_vanne/etat_test.scn' >'" + out.string() +
             "' 2>&1 </dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << test_support::fileText(out);
  const std::string output = test_support::fileText(out);
  for (const std::string pattern :
       {R"(tarvik: the program is not running: break in the image, then run)",
        // The sanitized build keeps line tables only: no arguments shown there.
        R"(Breakpoint 1, AnalyserTrame)", R"(\nvirtual time 1\.1\d+ s \(11\d{8} ns\)\n)",
        R"(\|                \|\n\|0012232         \|\n)", R"(done: press BP1\nSW1 +1\nPin_7 +0\nBP1 +0\n)",
        R"(tarvik do: wait 1s: only a step that acts on the board at once can be done here)",
        R"(unknown tarvik command 'frobnicate'; these are known:\ntarvik help)",
        // The button pressed trips the valve: the scenario's next expectation fails.
        R"(\[Inferior 1 \(process \d+\) exited with code 01\])"}) {
    EXPECT_TRUE(test_support::firstMatch(output, pattern)) << pattern << " is not in\n" << output;
  }
}

TEST_F(TarvikBoardGdb, BadPortsAreBadUseNamingTheOption) {
  struct Case {
    std::string arguments;
    std::string message;
  };
  const std::vector<Case> cases{
      {"--gdb x", "tarvik-board: --gdb: 'x' is not a port number (0 to 65535)\n"},
      {"--gdb 65536", "tarvik-board: --gdb: '65536' is not a port number (0 to 65535)\n"},
      {"--gdb -1", "tarvik-board: --gdb: '-1' is not a port number (0 to 65535)\n"},
      {"--gdb", "tarvik-board: --gdb needs a port (0 for a free one)\n"},
  };
  const std::string elf = image("fw_serie");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto err = directory_ / "err";
    const std::string command =
        "'" TARVIK_BOARD_COMMAND "' '" + elf + "' --for 1s " + c.arguments + " >/dev/null 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2);
    EXPECT_EQ(test_support::fileText(err), c.message);
  }

  // A port already taken: the first run holds it while the second asks for it.
  const auto port = startBoard(elf, "--for 1s");
  ASSERT_TRUE(port);
  const auto err = directory_ / "err";
  const std::string taken =
      "'" TARVIK_BOARD_COMMAND "' '" + elf + "' --for 1s --gdb " + *port + " >/dev/null 2>'" + err.string() + "'";
  const int raw = std::system(taken.c_str());
  EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2);
  EXPECT_TRUE(test_support::wholeMatch(test_support::fileText(err),
                                       "tarvik-board: --gdb: cannot listen on 127\\.0\\.0\\.1:" + *port + ": .+\n"))
      << test_support::fileText(err);
}

}  // namespace
}  // namespace tarvik::board::isa
