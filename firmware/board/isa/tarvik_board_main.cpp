// tarvik-board: runs an image built for the board (its ELF) instruction by instruction on an
// emulated Cortex-M3 against the virtual board, with every option of the image runners.
#include <fmt/format.h>

#include <algorithm>

#include <iostream>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "emulated_image_entry.h"
#include "runner/command_line.h"
#include "runner/run_options.h"
#include "scenario/text_escapes.h"

namespace {

constexpr std::string_view kStackUsageFlag = "--stack-usage";

tarvik::runner::ProgramHelp programHelp() {
  return {
      .usage = "tarvik-board ELF",
      .description =
          "Runs an image built for the board (build/cortex-m3/bin/NAME.elf) instruction by instruction "
          "on an emulated Cortex-M3 against the virtual board, with the image runners' options and exit "
          "codes; a fault of the image ends the run with status 1.",
      .ownFlags = {{std::string(kStackUsageFlag), "At the end, print the stack's high-water mark on standard error"}},
  };
}

bool isHelp(std::string_view argument) { return argument == "--help" || argument == "-h"; }

}  // namespace

int main(int argc, char** argv) {
  using tarvik::runner::kBadUsage;
  // Asked for anywhere, help is tarvik-board's own, not the runner's under the ELF's name.
  if (argc < 2 || std::any_of(argv + 1, argv + argc, isHelp)) {
    (argc < 2 ? std::cerr : std::cout) << tarvik::runner::helpText(programHelp());
    return static_cast<int>(argc < 2 ? kBadUsage : tarvik::runner::kPassed);
  }
  if (argv[1][0] == '-') {
    std::cerr << fmt::format("tarvik-board: the first argument is the image's ELF file, not the option '{}'\n",
                             tarvik::runner::showWritten(argv[1]));
    return static_cast<int>(kBadUsage);
  }

  std::optional<tarvik::board::isa::EmulatedImageEntry> image;
  try {
    image.emplace(argv[1]);
  } catch (const std::exception& error) {
    std::cerr << fmt::format("tarvik-board: {}\n", tarvik::runner::printableText(error.what()));
    return static_cast<int>(kBadUsage);
  }

  // The runner sees the ELF as its program, so that its messages name the image.
  std::vector<const char*> arguments{argv[1]};
  bool stackUsage = false;
  for (int i = 2; i < argc; ++i) {
    if (argv[i] == kStackUsageFlag) {
      stackUsage = true;
    } else {
      arguments.push_back(argv[i]);
    }
  }
  const int status = tarvik::runner::runnerMain(static_cast<int>(arguments.size()), arguments.data(), *image);
  if (stackUsage) {
    if (const auto use = image->stackUse()) {
      std::cerr << fmt::format("stack high-water mark: {} of {} bytes\n", use->highWaterMark, use->size);
    }
  }
  return status;
}
