// Command-line parsing with CLI11; durations are read by the scenario language's own rules.
#include "command_line.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <fmt/format.h>
#include <limits>

#include "scenario/duration.h"
#include "scenario/scenario_parser.h"
#include "scenario/text_escapes.h"

namespace tarvik::runner {

// Reads the whole text as a decimal uint64 with from_chars. An empty text, a leading sign or other
// character, trailing characters, or a value past 18446744073709551615 (result_out_of_range) each
// give the message instead of a number.
std::variant<std::uint64_t, std::string> parseSeed(std::string_view text) {
  std::uint64_t seed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  // A seed that were wrapped or clamped would not replay the run it names.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
    return fmt::format("bad seed '{}': write a whole number from 0 to {}", showWritten(text),
                       std::numeric_limits<std::uint64_t>::max());
  }
  return seed;
}

std::variant<double, std::string> parseRealtimeFactor(std::string_view text) {
  double factor = 0.0;
  // from_chars reads fixed and scientific forms alike, so "2.5e1" gives 25 and passes if it lies
  // within the limits.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), factor);
  // The range check also refuses nan and the infinities, which from_chars reads.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || !(factor >= kSlowestRealtime) ||
      !(factor <= kFastestRealtime)) {
    return fmt::format(
        "bad factor '{}': write how many times faster than real time, a number from {:g} to {:.0f} "
        "(1 is real time, 0.5 half as fast, 20 twenty times faster)",
        showWritten(text), kSlowestRealtime, kFastestRealtime);
  }
  return factor;
}

namespace {

// "irq,calls,steps,functions", or nothing for the board's outside alone.
std::variant<TraceLevels, std::string> parseTraceLevels(std::string_view written) {
  // Every level starts off, so a bare --trace keeps only the board's outside traced.
  TraceLevels levels;
  // A bare --trace (or --trace=): CLI11 gives a flag without a value the text "true".
  if (written == "true") {
    return levels;
  }
  // Each pass takes the text up to the next comma. For "irq,calls", interrupts is set, then calls,
  // and the loop ends with written empty. An empty level between commas, as in "irq,,calls", is
  // reported as an unknown level ''. A repeated level is accepted.
  while (!written.empty()) {
    const auto comma = written.find(',');
    const std::string_view level = written.substr(0, comma);
    if (level == "irq") {
      levels.interrupts = true;
    } else if (level == "steps") {
      levels.steps = true;
    } else if (level == "calls") {
      levels.calls = true;
    } else if (level == "functions") {
      levels.functions = true;
    } else {
      return fmt::format(
          "unknown level '{}': the levels are irq, calls, steps and functions (tarvik-board only), separated by "
          "commas",
          showWritten(level));
    }
    written = comma == std::string_view::npos ? std::string_view{} : written.substr(comma + 1);
    // Text ending with a comma, e.g. "irq,", leaves nothing after the comma. The loop would then
    // end as if the list were complete, so it is refused here.
    if (comma != std::string_view::npos && written.empty()) {
      return std::string("a comma with no level after it");
    }
  }
  return levels;
}

// The options as CLI11 reads them: the texts whose rules are ours are checked after parsing.
struct WrittenOptions {
  RunOptions options;
  std::string runFor;
  std::string jitterSeed;
  std::string realtimeFactor;
  std::string traceLevels;
  // The option pointers let parseCommandLine ask count(), which tells a text given empty apart
  // from one never given.
  CLI::Option* forOption = nullptr;
  CLI::Option* trace = nullptr;
  CLI::Option* jitter = nullptr;
  CLI::Option* realtime = nullptr;
};

// Both helpText and parseCommandLine build their apps with this, so the options shown in help and
// the options parsed come from the same list.
void addRunnerOptions(CLI::App& app, WrittenOptions& written) {
  RunOptions& options = written.options;
  // A missing scenario file is reported when the scenario is read, like any scenario mistake.
  app.add_option("--scenario", options.scenario, "Scenario to run, one step per line")->type_name("FILE");
  written.forOption =
      app.add_option("--for", written.runFor,
                     fmt::format("Virtual time to run (250us, 500ms, 10s, 2min, 1h); with a scenario the run ends "
                                 "with it or at this time, whichever comes first, and fails if the scenario is not "
                                 "over; with neither, {}",
                                 formatDuration(kDefaultRunLength)))
          ->type_name("DURATION");
  // allow_extra_args(false) makes each --set take exactly one NAME=VALUE per occurrence, so more
  // settings need more --set.
  app.add_option("--set", options.settings,
                 fmt::format("An input's value at time 0, named as in the scenario's set step ({}): SW1=0, "
                             "Pin_7=1, lm335=25, battery=3.7, ds1621=21.5, adc=\"ADC_SAR_1 512\"",
                             setInputNames()))
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false);
  app.add_option("--serial-out", options.serialOut, "Write every byte the UART sends, raw")->type_name("FILE");
  app.add_option("--vcd", options.vcd, "Write a value change dump of the board's lines")->type_name("FILE");
  // A flag that takes its levels only after '=': `--trace FILE.elf` leaves the ELF alone.
  written.trace = app.add_flag("--trace", written.traceLevels,
                               "Print what changes, time-stamped, on standard output; --trace=LEVELS adds, "
                               "separated by commas: irq (interrupt requests and handlers), calls (component "
                               "calls, their arguments and results), steps (the scenario's steps as they run), "
                               "functions (on tarvik-board: each function's entry and return)")
                      ->type_name("[=LEVELS]");
  app.add_option("--lcd-picture", options.lcdPicture, "Write the LCD as a PNG picture at the end")->type_name("FILE");
  written.jitter = app.add_option("--jitter", written.jitterSeed,
                                  "Vary the processor's operation costs from this seed (replayed exactly)")
                       ->type_name("SEED");
  // expected(0, 1) lets --realtime appear with or without a factor after it.
  written.realtime = app.add_option("--realtime", written.realtimeFactor,
                                    fmt::format("Pace virtual time against the host's clock, FACTOR times faster than "
                                                "real time ({:g} to {:.0f}, default 1); with neither a scenario nor "
                                                "--for, the run lasts until it is quit",
                                                kSlowestRealtime, kFastestRealtime))
                         ->type_name("[FACTOR]")
                         ->expected(0, 1)
                         ->default_str("1");
  app.add_option("--pty", options.pty,
                 "Make the UART a pseudo-terminal reached through a link at PATH, which must not exist yet, for "
                 "picocom, pyserial and the like (a live run: --realtime 1 unless another factor is given)")
      ->type_name("PATH");
  app.add_flag("--view", options.view,
               "Draw the board in the terminal and take keys for the buttons, Pin_7, the sensors and the faults, "
               "q to quit (a live run: --realtime 1 unless another factor is given)");
}

// The description an image's own executable gives of itself.
std::string imageRunnerDescription(std::string_view program) {
  return fmt::format("Runs the {} firmware image on the virtual board.", program);
}

}  // namespace

// Builds an app with the runners' options and the program's own only to render its help. The
// values CLI11 would store are never read.
std::string helpText(const ProgramHelp& program) {
  CLI::App app{program.description, program.usage};
  WrittenOptions written;
  addRunnerOptions(app, written);
  for (const auto& [name, meaning] : program.ownFlags) {
    app.add_flag(name, meaning);
  }
  for (const ProgramHelp::Option& option : program.ownOptions) {
    app.add_option(option.name, option.meaning)->type_name(option.argument);
  }
  return app.help();
}

// CLI11 checks the form first. The texts of --for, --jitter, --trace and --realtime are then read
// by this file's parsers in that order, so the first bad one is the one reported.
std::variant<RunOptions, int> parseCommandLine(std::string_view program, int argc, const char* const* argv,
                                               std::ostream& out, std::ostream& err) {
  CLI::App app{imageRunnerDescription(program), std::string(program)};
  WrittenOptions written;
  addRunnerOptions(app, written);
  RunOptions& options = written.options;

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return static_cast<int>(kPassed);
  } catch (const CLI::ParseError& error) {
    // CLI11 repeats what was given, which may hold anything.
    err << fmt::format("{}: {}\nRun with --help for the options.\n", program, showWritten(error.what()));
    return static_cast<int>(kBadUsage);
  }
  // Each refusal writes one line naming the program, the option and the message, then gives
  // kBadUsage as the exit status.
  const auto refuse = [&](std::string_view option, const std::string& message) {
    err << fmt::format("{}: {}: {}\n", program, option, message);
    return static_cast<int>(kBadUsage);
  };
  // Given, even empty, means given: an empty duration is refused, not read as the default.
  if (written.forOption->count() > 0) {
    auto parsed = parseDuration(written.runFor);
    if (auto* message = std::get_if<std::string>(&parsed)) {
      return refuse("--for", *message);
    }
    options.runFor = std::get<board::Nanoseconds>(parsed);
  }
  if (written.jitter->count() > 0) {
    auto seed = parseSeed(written.jitterSeed);
    if (auto* message = std::get_if<std::string>(&seed)) {
      return refuse("--jitter", *message);
    }
    options.jitterSeed = std::get<std::uint64_t>(seed);
  }
  if (written.trace->count() > 0) {
    auto levels = parseTraceLevels(written.traceLevels);
    if (auto* message = std::get_if<std::string>(&levels)) {
      return refuse("--trace", *message);
    }
    // trace is switched on even when no levels were named, meaning only the board's outside is
    // traced.
    options.trace = true;
    options.traceLevels = std::get<TraceLevels>(levels);
  }
  if (written.realtime->count() > 0) {
    // Given with no value, the option reads its default: real time.
    auto factor = parseRealtimeFactor(written.realtimeFactor);
    if (auto* message = std::get_if<std::string>(&factor)) {
      return refuse("--realtime", *message);
    }
    options.realtime = std::get<double>(factor);
  } else if (options.pty || options.view) {
    options.realtime = 1.0;
  }
  // An empty path given as `--pty=` is refused here instead of being used as a link name.
  if (options.pty && options.pty->empty()) {
    return refuse("--pty", "the path is empty");
  }
  if (options.view && options.trace) {
    return refuse("--view", "the view and --trace both write on standard output; leave one out");
  }
  if (options.scenario && options.scenario->empty()) {
    return refuse("--scenario", "the file name is empty");
  }
  // Every output file option listed by outputFiles is checked the same way, and each refusal names
  // its own option.
  for (const OutputFile& output : outputFiles(options)) {
    if (output.path && output.path->empty()) {
      return refuse(output.option, "the file name is empty");
    }
  }
  return options;
}

}  // namespace tarvik::runner
