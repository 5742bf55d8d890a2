// For tests: a device image's ELF run on the emulated core as tarvik-board runs it, its variables
// read from the ELF's debug information and the core's memory, with the core handed to the test
// before each run (to attach a debugger) and what the run ended with kept after it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "elf_image.h"
#include "emulated_cortex_m3.h"
#include "runner/debug_info_variables.h"
#include "runner/run.h"

namespace tarvik::board::isa {

class ImageOnTheCore final : public runner::ImageEntry {
 public:
  using Attach = std::function<void(EmulatedCortexM3&, const VirtualBoard&)>;

  ImageOnTheCore(const std::filesystem::path& elf, Attach attach);
  ~ImageOnTheCore() override;

  [[nodiscard]] ImageVariables variables() const override { return variables_.variables(); }
  [[nodiscard]] const VariableMemory& memory() const override;
  void prepare(VirtualBoard& board) override;
  // A fault of the image ends the run with std::runtime_error.
  void run(VirtualBoard& board) override;

  // The address of the variable `name`; std::runtime_error if the image has none of that name.
  [[nodiscard]] std::uint32_t address(std::string_view name) const;

  // Where the last run ended, and the instructions it ran.
  Nanoseconds endTime = 0;
  std::uint64_t instructions = 0;

 private:
  class CoreMemory;

  std::filesystem::path elf_;
  ElfImage image_;
  Attach attach_;
  runner::DebugInfoVariables variables_;
  std::unique_ptr<CoreMemory> memory_;
  std::unique_ptr<EmulatedCortexM3> core_;
};

}  // namespace tarvik::board::isa
