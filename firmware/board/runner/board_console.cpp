/*
 * Answers a debugger console's text commands about the virtual board. run trims the line, takes
 * its first word and hands the line to time, lcd, pins, act or an offered processor command,
 * falling back to help. The board itself is only read through a const reference; `do` forwards its
 * line to the callback set by offerActions. help lists the fixed kCommands rows followed by every
 * offered processor command.
 */
#include "board_console.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "core/wires.h"
#include "scenario/duration.h"
#include "scenario/text_escapes.h"

namespace tarvik::runner {
namespace {

struct CommandHelp {
  std::string_view usage;
  std::string_view what;
};

// Help rows in the order help prints them. run matches the board's words itself and does not read
// this list, so a new row here also needs its own branch in run.
constexpr std::array kCommands{
    CommandHelp{"help", "these lines"},
    CommandHelp{"time", "virtual time"},
    CommandHelp{"lcd", "the LCD's two rows as a person reads them"},
    CommandHelp{"pins", "the board's pins (buttons, inputs, outputs) and their levels"},
    CommandHelp{"do LINE",
                "one scenario action done now: set, press, release, ds1621, lcd, i2c, send, send-error, log"},
};

// Strips spaces and tabs from both ends, e.g. " \ttime " gives "time". Empty or all-blank text
// gives an empty view.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

BoardConsole::BoardConsole(const board::VirtualBoard& board, std::string commandName,
                           std::function<std::string()> processorCounts)
    : board_(board), commandName_(std::move(commandName)), processorCounts_(std::move(processorCounts)) {}

std::string BoardConsole::run(std::string_view command) const {
  const std::string_view line = trimmed(command);
  // When there is no space or tab, find_first_of gives npos and the word is the whole line.
  const std::string_view word = line.substr(0, line.find_first_of(" \t"));
  // time, lcd and pins take no arguments. For "time now" the word is "time" but differs from the
  // line, so it falls through to the processor commands and then to the unknown-command answer.
  if (word == "time" && word == line) {
    return time();
  }
  if (word == "lcd" && word == line) {
    return lcd();
  }
  if (word == "pins" && word == line) {
    return pins();
  }
  if (word == "do") {
    return act(trimmed(line.substr(word.size())));
  }
  // A processor command matches on the first word of its usage and is tried only after the board's
  // words. If two share a name, the first one offered wins.
  for (const ProcessorCommand& processorCommand : processorCommands_) {
    const std::string_view usage = processorCommand.usage;
    // The empty-word check keeps a usage that starts with a space from matching a blank line.
    if (!word.empty() && usage.substr(0, usage.find(' ')) == word) {
      return processorCommand.run(trimmed(line.substr(word.size())));
    }
  }
  // An empty or blank command gets the help text rather than the unknown-command answer.
  if (word == "help" || line.empty()) {
    return help();
  }
  return fmt::format("unknown {} command '{}'; these are known:\n{}", commandName_, printableText(line), help());
}

std::string BoardConsole::help() const {
  std::vector<std::pair<std::string, std::string>> lines;
  for (const CommandHelp& command : kCommands) {
    // Only the time row mentions the processor's counts, and only when a processorCounts callback
    // was given, matching what time() appends.
    const bool counts = command.usage == "time" && processorCounts_;
    lines.emplace_back(
        fmt::format("{} {}", commandName_, command.usage),
        fmt::format("{}{}", command.what, counts ? ", the instruction count and cycles since reset" : ""));
  }
  for (const ProcessorCommand& command : processorCommands_) {
    lines.emplace_back(fmt::format("{} {}", commandName_, command.usage), command.what);
  }
  // Usages are padded to the longest one so the meanings line up in one column. For example,
  // usages of 12 and 20 characters are both padded to 20.
  std::size_t width = 0;
  for (const auto& line : lines) {
    width = std::max(width, line.first.size());
  }
  std::string text;
  for (const auto& [usage, what] : lines) {
    text += fmt::format("{:<{}} {}\n", usage, width, what);
  }
  return text;
}

std::string BoardConsole::time() const {
  std::string text = fmt::format("virtual time {} ({} ns)", formatInstant(board_.now()), board_.now());
  if (processorCounts_) {
    text += ", " + processorCounts_();
  }
  return text + "\n";
}

std::string BoardConsole::lcd() const {
  return fmt::format("|{}|\n|{}|\n", board_.lcd.model.visibleRowText(0), board_.lcd.model.visibleRowText(1));
}

std::string BoardConsole::pins() const {
  std::string text;
  for (const board::WireFacts& wire : board::kWires) {
    // The bus lines' levels are their peripherals' own, not kept with the pins.
    if (wire.role == board::WireRole::BusLine) {
      continue;
    }
    text += fmt::format("{:<22} {}\n", wire.name, board_.pins.level(wire.wire) ? 1 : 0);
  }
  return text;
}

std::string BoardConsole::act(std::string_view line) const {
  if (line.empty()) {
    return fmt::format("{} do: give a scenario action, e.g. '{} do press BP1'\n", commandName_, commandName_);
  }
  // act_ stays empty until offerActions. The callback returns a message when it refuses the line
  // and nothing when it has done it.
  if (!act_) {
    return fmt::format("{} do: no action can be done on the board in this run\n", commandName_);
  }
  if (const auto refused = act_(line)) {
    return fmt::format("{} do: {}\n", commandName_, printableText(*refused));
  }
  return fmt::format("done: {}\n", printableText(line));
}

}  // namespace tarvik::runner
