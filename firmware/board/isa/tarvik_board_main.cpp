// tarvik-board: runs an image built for the board (its ELF) instruction by instruction on an
// emulated Cortex-M3 against the virtual board, with every option of the image runners.
#include <fmt/format.h>

#include <cstring>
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

constexpr std::string_view kUsage =
    "Usage: tarvik-board ELF [--stack-usage] [OPTIONS]\n"
    "Runs an image built for the board (build/cortex-m3/bin/NAME.elf) instruction by instruction on an\n"
    "emulated Cortex-M3 against the virtual board. The options and exit codes are those of the image\n"
    "runners; a fault of the image ends the run with status 1.\n"
    "  --stack-usage   at the end, print the stack's high-water mark on standard error\n";

bool isHelp(std::string_view argument) { return argument == "--help" || argument == "-h"; }

}  // namespace

int main(int argc, char** argv) {
  using tarvik::runner::kBadUsage;
  if (argc < 2 || isHelp(argv[1])) {
    (argc < 2 ? std::cerr : std::cout) << kUsage;
    if (argc < 2) {
      return static_cast<int>(kBadUsage);
    }
    const char* const helpArguments[] = {"tarvik-board", "--help"};
    const auto parsed = tarvik::runner::parseCommandLine("tarvik-board ELF", 2, helpArguments, std::cout, std::cerr);
    return std::get<int>(parsed);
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
    if (std::strcmp(argv[i], "--stack-usage") == 0) {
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
