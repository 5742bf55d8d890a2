// An image built for the board, run from its ELF file on the emulated Cortex-M3: the runner's
// entry for `tarvik-board`, with the image's variables found in the ELF's debug information and
// read from the emulated RAM.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "elf_image.h"
#include "emulated_cortex_m3.h"
#include "function_trace.h"
#include "gdb_server_link.h"
#include "runner/debug_info_variables.h"
#include "runner/run.h"

namespace tarvik::board::isa {

class EmulatedImageEntry final : public runner::ImageEntry {
 public:
  // Reads the ELF and its variables, and makes the core it runs on; throws ElfError or
  // std::runtime_error naming the file.
  explicit EmulatedImageEntry(const std::filesystem::path& elf);
  ~EmulatedImageEntry() override;

  [[nodiscard]] ImageVariables variables() const override { return variables_.variables(); }
  [[nodiscard]] const VariableMemory& memory() const override;

  // Each run from now on is debugged through `link`, which must outlive the runs.
  void debugWith(GdbServerLink& link) { debugger_ = &link; }
  void stopDebugging() { debugger_ = nullptr; }

  // Follows the image's functions from its symbols.
  bool traceFunctions() override;
  // Puts the emulated core in place of the host processor.
  void prepare(VirtualBoard& board) override;
  void offerActions(ActOnBoard act) override;
  // A debugger attached sees the image halt where it is, with the failure on its console.
  void stepFailed(std::string_view failure) override;
  // Runs the image from its reset vector; a fault of the image ends the run with its message:
  // what happened, the source line and the call chain.
  void run(VirtualBoard& board) override;
  // The registers at a fault, under the line that names it, as a debugger lists them; then the
  // stack's high-water mark, if asked for.
  void reportEnd(std::ostream& err) override;

  // Each run from now on ends with its stack's high-water mark.
  void reportStackUsage() { reportStackUsage_ = true; }

  // The deepest the stack went in the last run, and its size, in bytes; nothing before a run.
  struct StackUse {
    std::uint32_t highWaterMark;
    std::uint32_t size;
  };
  [[nodiscard]] std::optional<StackUse> stackUse() const;

 private:
  class CoreVariableMemory;

  std::filesystem::path elf_;
  ElfImage image_;
  runner::DebugInfoVariables variables_;
  std::unique_ptr<EmulatedCortexM3> core_;
  bool coreUsed_ = false;  // by a run: the next run needs a fresh core
  std::unique_ptr<CoreVariableMemory> memory_;
  std::string faultRegisters_;
  bool reportStackUsage_ = false;
  GdbServerLink* debugger_ = nullptr;
  bool traceFunctions_ = false;
  class FunctionReports;
  std::unique_ptr<FunctionReports> functionReports_;
};

}  // namespace tarvik::board::isa
