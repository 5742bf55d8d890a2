#include "board_monitor.h"

#include <fmt/format.h>

#include "core/wires.h"
#include "scenario/duration.h"
#include "scenario/text_escapes.h"

namespace tarvik::board::isa {
namespace {

constexpr std::string_view kHelp =
    "monitor help      these lines\n"
    "monitor time      virtual time, and instructions run since reset\n"
    "monitor lcd       the LCD's two rows as a person reads them\n"
    "monitor pins      the board's pins (buttons, inputs, outputs) and their levels\n"
    "monitor do LINE   one scenario action done now: set, press, release, ds1621, lcd, i2c, send, send-error\n";

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string BoardMonitor::run(std::string_view command) const {
  const std::string_view line = trimmed(command);
  const std::string_view word = line.substr(0, line.find_first_of(" \t"));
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
  if (word == "help" || line.empty()) {
    return std::string(kHelp);
  }
  return fmt::format("unknown monitor command '{}'; these are known:\n{}", runner::printableText(line), kHelp);
}

std::string BoardMonitor::time() const {
  return fmt::format("virtual time {} ({} ns), {} instructions, {} cycles\n", runner::formatInstant(board_.now()),
                     board_.now(), core_.instructions(), core_.cycles());
}

std::string BoardMonitor::lcd() const {
  return fmt::format("|{}|\n|{}|\n", board_.lcd.model.visibleRowText(0), board_.lcd.model.visibleRowText(1));
}

std::string BoardMonitor::pins() const {
  std::string text;
  for (const WireFacts& wire : kWires) {
    // The bus lines' levels are their peripherals' own, not kept with the pins.
    if (wire.role == WireRole::BusLine) {
      continue;
    }
    text += fmt::format("{:<22} {}\n", wire.name, board_.pins.level(wire.wire) ? 1 : 0);
  }
  return text;
}

std::string BoardMonitor::act(std::string_view line) const {
  if (line.empty()) {
    return "monitor do: give a scenario action, e.g. 'monitor do press BP1'\n";
  }
  if (!act_) {
    return "monitor do: no action can be done on the board in this run\n";
  }
  if (const auto refused = act_(line)) {
    return fmt::format("monitor do: {}\n", runner::printableText(*refused));
  }
  return fmt::format("done: {}\n", runner::printableText(line));
}

}  // namespace tarvik::board::isa
