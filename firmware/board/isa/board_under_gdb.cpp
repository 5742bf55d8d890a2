// tarvik-board under gdb-multiarch, as a test drives them.
#include "board_under_gdb.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "file_text.h"
#include "text_patterns.h"

namespace tarvik::board::isa {

void BoardUnderGdb::SetUp() {
  // std::system runs the line through sh, and `command -v` exits nonzero when the name is not
  // found, so the test is skipped before any board is started.
  if (std::system("command -v gdb-multiarch >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "gdb-multiarch is not installed";
  }
}

void BoardUnderGdb::TearDown() {
  // board_ is zero when no run was started or its end was already reaped by startBoard or
  // boardStatus; only a positive id can still be a live child.
  if (board_ > 0) {
    // A run still going after its test: its own process, stopped by its id.
    kill(board_, SIGKILL);
    waitpid(board_, nullptr, 0);
  }
}

std::optional<std::string> BoardUnderGdb::startBoard(const std::string& elf, const std::string& arguments) {
  // exec makes the shell become tarvik-board, so the forked pid is the board itself and TearDown's
  // kill reaches it rather than a shell.
  const std::string command = "exec '" TARVIK_BOARD_COMMAND "' '" + elf + "' " + arguments + " --gdb 0 >'" +
                              (directory_ / "board.out").string() + "' 2>'" + (directory_ / "board.err").string() + "'";
  // A line left by an earlier run in this folder would give its port.
  std::filesystem::remove(directory_ / "board.err");
  board_ = fork();
  if (board_ == 0) {
    // execl returns only on failure; _exit then ends the child without running the parent's exit
    // handlers.
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto giveUp = std::chrono::steady_clock::now() + kPortWait;
  while (std::chrono::steady_clock::now() < giveUp) {
    const std::string err = test_support::fileText(directory_ / "board.err");
    // board.err is reread every 20 ms; requiring the newline means a port still half-written is
    // not taken, e.g. the line ending ":40123\n" gives group 1 "40123".
    if (const auto port = test_support::firstMatch(err, "waiting for gdb on 127\\.0\\.0\\.1:([0-9]+)\n")) {
      return (*port)[1];
    }
    if (waitpid(board_, nullptr, WNOHANG) == board_) {
      // Reaped already, so TearDown must not kill or wait on this pid again.
      board_ = 0;
      ADD_FAILURE() << "tarvik-board ended without waiting for gdb: " << err;
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ADD_FAILURE() << "tarvik-board printed no port";
  return std::nullopt;
}

int BoardUnderGdb::boardStatus() {
  const auto giveUp = std::chrono::steady_clock::now() + kRunEndWait;
  while (std::chrono::steady_clock::now() < giveUp) {
    int raw = 0;
    if (waitpid(board_, &raw, WNOHANG) == board_) {
      board_ = 0;
      // A run ended by a signal gives -1, as a run that never ends does.
      return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ADD_FAILURE() << "the run did not end once gdb was done";
  return -1;
}

std::string BoardUnderGdb::runGdb(const std::string& elf, const std::string& port,
                                  const std::vector<std::string>& commands) {
  std::string command = "timeout " + std::to_string(kGdbSeconds) +
                        " gdb-multiarch -nx -batch -ex 'set confirm off' -ex 'target remote 127.0.0.1:" + port + "'";
  for (const std::string& line : commands) {
    command += " -ex '" + line + "'";
  }
  const auto out = directory_ / "gdb.out";
  // stdin from /dev/null keeps gdb from waiting on the test's input.
  command += " '" + elf + "' >'" + out.string() + "' 2>&1 </dev/null";
  // Any nonzero status, such as timeout's own when gdb hangs, fails here with gdb's output shown,
  // yet the output is still returned.
  EXPECT_EQ(std::system(command.c_str()), 0) << test_support::fileText(out);
  return test_support::fileText(out);
}

}  // namespace tarvik::board::isa
