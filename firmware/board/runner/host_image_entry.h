// The entry of an image built as host code: its main (renamed at build time) runs on the
// runner's stack, its handlers are host functions, and its variables are this process's own.
#pragma once

#include <utility>

#include "image_variables.h"
#include "run.h"
#include "variable_memory.h"

namespace tarvik::runner {

class HostImageEntry final : public ImageEntry {
 public:
  HostImageEntry(int (*main)(), board::ImageVariables variables) : main_(main), variables_(variables) {}

  [[nodiscard]] board::ImageVariables variables() const override { return variables_; }
  [[nodiscard]] const board::VariableMemory& memory() const override { return memory_; }

  // Kept for gdb's `tarvik do` during the run (host_debug_console.h).
  void offerActions(ActOnBoard act) override { act_ = std::move(act); }
  // An image whose main returns leaves the board running with nothing but its interrupts,
  // until the scenario or the time is over. gdb reads the board through tarvik_debug_console()
  // meanwhile.
  void run(board::VirtualBoard& board) override;

 private:
  int (*main_)();
  board::ImageVariables variables_;
  board::HostVariableMemory memory_;
  ActOnBoard act_;
};

}  // namespace tarvik::runner
