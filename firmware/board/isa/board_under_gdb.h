// For the tests that drive tarvik-board --gdb as its users do: a run of tarvik-board started with
// --gdb 0 in a scratch folder, Debian's gdb-multiarch in batch mode attached to it, and the run's
// exit status once it is over. Tests using it are skipped where gdb-multiarch is not installed.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "scratch_directory.h"

namespace tarvik::board::isa {

// Limits that only a hung run reaches, however loaded the machine: never a measure of speed.
inline constexpr auto kPortWait = std::chrono::minutes(2);
inline constexpr auto kRunEndWait = std::chrono::minutes(5);
inline constexpr int kGdbSeconds = 600;

class BoardUnderGdb : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts tarvik-board on `elf` with `arguments` and --gdb 0, its standard output and error in
  // board.out and board.err; returns the port it printed, nothing if it printed none.
  std::optional<std::string> startBoard(const std::string& elf, const std::string& arguments);
  // The run's exit status once it is over (-1 if it did not end).
  int boardStatus();
  // gdb's output (standard output and error together) for `commands`, run in batch mode after
  // `target remote` to `port`.
  std::string runGdb(const std::string& elf, const std::string& port, const std::vector<std::string>& commands);

  test_support::ScratchDirectory directory_;
  pid_t board_ = 0;
};

}  // namespace tarvik::board::isa
