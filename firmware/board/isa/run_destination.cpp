// Destinations of a debugged run, set, reached and reported.
#include "run_destination.h"

#include <fmt/format.h>

#include <charconv>
#include <utility>

#include "scenario/duration.h"
#include "scenario/text_escapes.h"
#include "symbol_names.h"
#include "virtual_instant.h"

namespace tarvik::board::isa {
namespace {

// Every refusal and the usage line start with this prefix, so gdb's console shows which command
// answered.
constexpr std::string_view kCommand = "monitor goto";
constexpr std::string_view kGoingBack = "going back is not available yet";

// Accepts only a whole decimal number filling the text: "250000" gives 250000, while "", "-5", "25
// 0" (parsing stops at the space) or a value past 64 bits (from_chars reports out of range) give
// nothing.
std::optional<std::uint64_t> instructionCount(std::string_view text) {
  std::uint64_t count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return count;
}

}  // namespace

// One watch slot serves every instant destination: awaitInstant arms it at an instant, and reached
// and forget disarm it. When it fires, the core is told it has arrived.
RunDestination::RunDestination(EmulatedCortexM3& core, VirtualBoard& board)
    : core_(core), board_(board), watch_(board.scheduler.addWatch("gdb destination", [this] { core_.arrived(); })) {}

std::string RunDestination::goTo(std::string_view arguments, bool lastHalt) {
  // With no arguments, only the usage is answered, naming the destination already set if there is
  // one; nothing changes.
  if (arguments.empty()) {
    const std::string going = goal_ ? fmt::format(" (set now: {})", goal_->name) : std::string{};
    return fmt::format("{}: say where{}: an instruction count ({} icount 250000) or an instant of the run ({} 1.5s)\n",
                       kCommand, going, kCommand, kCommand);
  }
  // Refused before any parsing, so no destination is set for a run that cannot go on.
  if (lastHalt) {
    return fmt::format("{}: the run ends once the image leaves this halt (a fault, a failed step): it goes nowhere\n",
                       kCommand);
  }
  // The first word runs to the first space, or the whole text if there is none. "icount   250000"
  // leaves "   250000", whose leading spaces are dropped. If the rest holds only spaces, npos is
  // clamped to its size, which leaves "" for goToCount to refuse. Any other first word, such as
  // "1.5s", is read as an instant.
  const std::string_view word = arguments.substr(0, arguments.find(' '));
  if (word == "icount") {
    const std::string_view rest = arguments.substr(word.size());
    return goToCount(rest.substr(std::min(rest.find_first_not_of(' '), rest.size())));
  }
  return goToInstant(arguments);
}

std::string RunDestination::goToCount(std::string_view text) {
  const std::optional<std::uint64_t> count = instructionCount(text);
  if (!count) {
    return fmt::format("{}: icount '{}' is not a count of instructions (a whole number)\n", kCommand,
                       runner::showWritten(text));
  }
  const std::uint64_t now = core_.instructions();
  if (*count < now) {
    return fmt::format("{}: icount {} is behind the image, at icount {}: {}\n", kCommand, *count, now, kGoingBack);
  }
  // Asking for the count the image is already at drops any earlier destination and sets none.
  if (*count == now) {
    forget();
    return fmt::format("already at icount {}\n", now);
  }
  set(Goal{*count, fmt::format("goto icount {}", *count)});
  core_.haltAtInstructionCount(*count);
  // E.g. now at icount 1000 with a goal of 250000: "249000 instructions on".
  return fmt::format("going to icount {}, {} instructions on: continue, and the image halts there\n", *count,
                     *count - now);
}

std::string RunDestination::goToInstant(std::string_view text) {
  // parseInstant gives either the instant or the text of its refusal.
  const auto parsed = parseInstant(text);
  if (const auto* refused = std::get_if<std::string>(&parsed)) {
    return fmt::format("{}: {}\n", kCommand, *refused);
  }
  const Nanoseconds at = std::get<Nanoseconds>(parsed);
  const Nanoseconds now = board_.now();
  if (at < now) {
    return fmt::format("{}: {} is behind the image, at {}: {}\n", kCommand, runner::formatInstant(at),
                       runner::formatInstant(now), kGoingBack);
  }
  if (at == now) {
    forget();
    return fmt::format("already at {} (icount {})\n", runner::formatInstant(now), core_.instructions());
  }
  awaitInstant(at, fmt::format("goto {}", runner::formatInstant(at)));
  return fmt::format("going to {}, {} on: continue, and the image halts at the first instruction at or after it\n",
                     runner::formatInstant(at), runner::formatInstant(at - now));
}

// Unlike goToInstant, this does not compare the instant with the board's clock, since it is set
// before the run starts.
void RunDestination::breakAt(Nanoseconds at) {
  awaitInstant(at, fmt::format("--break-at {}", runner::formatInstant(at)));
}

// set clears any earlier goal, its watch and the core's destination; only then is the core told to
// await, and the watch is armed at `at`.
void RunDestination::awaitInstant(Nanoseconds at, std::string name) {
  set(Goal{at, std::move(name)});
  core_.awaitDestination();
  board_.scheduler.watch(watch_, at);
}

void RunDestination::set(Goal goal) {
  forget();
  goal_ = std::move(goal);
}

// Nothing happens unless a goal is set and the halt carries a destination; otherwise the goal is
// kept for a later halt. The goal is taken out by exchange, so a second call for the same halt
// gives nothing.
std::optional<std::string> RunDestination::reached(const HaltEvent& event) {
  if (!goal_ || !event.destination) {
    return std::nullopt;
  }
  const std::string name = std::exchange(goal_, std::nullopt)->name;
  board_.scheduler.unwatch(watch_);
  // The halt is exact only when the core's count equals the count the event carries; otherwise the
  // image stopped at the next instruction it could.
  if (core_.instructions() == *event.destination) {
    return fmt::format("{}: {}", name, where());
  }
  // The count fell where no code hook runs: an instruction its IT block skipped, or the rest of
  // a block that a component call's store left running whole the first time.
  return fmt::format("{} (icount {}, where the emulator cannot halt): the next instruction it can, {}", name,
                     *event.destination, where());
}

// Reports without clearing the goal.
std::optional<std::string> RunDestination::unreached() const {
  if (!goal_) {
    return std::nullopt;
  }
  return fmt::format("{}: the run ended before it, at {}", goal_->name, where());
}

// Acts only when a goal is set, so repeated calls do nothing.
void RunDestination::forget() {
  if (goal_) {
    goal_.reset();
    board_.scheduler.unwatch(watch_);
    core_.clearDestination();
  }
}

std::string RunDestination::where() const {
  const std::uint32_t pc = core_.readRegister(CoreRegister::Pc);
  const std::optional<Symbol> function = core_.image().functionContaining(pc);
  // A C++ name is demangled; a C name is shown as it stands, with no "()" added.
  const std::string in =
      function ? "in " + demangledSymbol(function->name).value_or(function->name) : "in no function of the image";
  return fmt::format("icount {}, virtual time {}, pc {:#010x} {}", core_.instructions(),
                     runner::formatInstant(board_.now()), pc, in);
}

}  // namespace tarvik::board::isa
