// tarvik-board: runs an image built for the board (its ELF) instruction by instruction on an
// emulated Cortex-M3 against the virtual board, with every option of the image runners.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "emulated_image_entry.h"
#include "gdb_server_link.h"
#include "loopback_server.h"
#include "runner/command_line.h"
#include "runner/run_options.h"
#include "scenario/text_escapes.h"
#include "virtual_instant.h"

namespace {

constexpr std::string_view kStackUsageFlag = "--stack-usage";
constexpr std::string_view kGdbOption = "--gdb";
constexpr std::string_view kBreakAtOption = "--break-at";

tarvik::runner::ProgramHelp programHelp() {
  return {
      .usage = "tarvik-board ELF",
      .description =
          "Runs an image built for the board (build/cortex-m3/bin/NAME.elf) instruction by instruction "
          "on an emulated Cortex-M3 against the virtual board, with the image runners' options and exit "
          "codes; a fault of the image ends the run with status 1.",
      .ownFlags = {{std::string(kStackUsageFlag), "At the end, print the stack's high-water mark on standard error"}},
      .ownOptions = {{std::string(kGdbOption), "PORT",
                      "Wait for gdb on 127.0.0.1:PORT (0: a free port, printed on standard error), the image "
                      "halted before its first instruction"},
                     {std::string(kBreakAtOption), "TIME",
                      "With --gdb: halt at the first instruction at or after that instant of virtual time "
                      "(1.5s, 250ms, 20us), for gdb to find there when it continues"}},
  };
}

// A --gdb port: 0 to 65535, in decimal, and nothing else.
std::variant<std::uint16_t, std::string> parsePort(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > 65535) {
    return fmt::format("--gdb: '{}' is not a port number (0 to 65535)", tarvik::runner::showWritten(text));
  }
  return static_cast<std::uint16_t>(value);
}

bool isHelp(std::string_view argument) { return argument == "--help" || argument == "-h"; }

// The value of an option that takes one and is given once, found after argv[i] (which moves on
// to it); nothing, with why said on standard error, when it is missing or the option came before.
std::optional<std::string_view> valueOf(std::string_view option, std::string_view needs, bool givenBefore, int& i,
                                        int argc, char** argv) {
  if (i + 1 == argc) {
    std::cerr << fmt::format("tarvik-board: {} needs {}\n", option, needs);
    return std::nullopt;
  }
  if (givenBefore) {
    std::cerr << fmt::format("tarvik-board: {} is given more than once\n", option);
    return std::nullopt;
  }
  return argv[++i];
}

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
  std::unique_ptr<tarvik::board::isa::GdbServerLink> debugger;
  std::optional<tarvik::board::Nanoseconds> breakAt;
  for (int i = 2; i < argc; ++i) {
    if (argv[i] == kStackUsageFlag) {
      image->reportStackUsage();
    } else if (argv[i] == kBreakAtOption) {
      const auto text =
          valueOf(kBreakAtOption, "an instant of virtual time (e.g. 1.5s)", breakAt.has_value(), i, argc, argv);
      if (!text) {
        return static_cast<int>(kBadUsage);
      }
      const auto at = tarvik::board::isa::parseInstant(*text);
      if (const auto* refused = std::get_if<std::string>(&at)) {
        std::cerr << fmt::format("tarvik-board: --break-at: {}\n", *refused);
        return static_cast<int>(kBadUsage);
      }
      breakAt = std::get<tarvik::board::Nanoseconds>(at);
    } else if (argv[i] == kGdbOption) {
      const auto text = valueOf(kGdbOption, "a port (0 for a free one)", debugger != nullptr, i, argc, argv);
      if (!text) {
        return static_cast<int>(kBadUsage);
      }
      const auto port = parsePort(*text);
      if (const auto* refused = std::get_if<std::string>(&port)) {
        std::cerr << fmt::format("tarvik-board: {}\n", *refused);
        return static_cast<int>(kBadUsage);
      }
      try {
        debugger = std::make_unique<tarvik::board::isa::GdbServerLink>(std::get<std::uint16_t>(port), std::cerr);
      } catch (const tarvik::board::gdb::ServerRefused& refused) {
        std::cerr << fmt::format("tarvik-board: --gdb: {}\n", tarvik::runner::printableText(refused.what()));
        return static_cast<int>(kBadUsage);
      }
      image->debugWith(*debugger);
    } else {
      arguments.push_back(argv[i]);
    }
  }
  if (breakAt) {
    if (!debugger) {
      std::cerr << "tarvik-board: --break-at halts the run for gdb: give --gdb PORT too\n";
      return static_cast<int>(kBadUsage);
    }
    debugger->breakAt(*breakAt);
  }
  const int status = tarvik::runner::runnerMain(static_cast<int>(arguments.size()), arguments.data(), *image);
  return debugger ? debugger->finish(status) : status;
}
