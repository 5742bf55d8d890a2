// The rows of pins, from the wire table.
#include "pin_rows.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace tarvik::board::live {
namespace {

struct ShownPin {
  Wire wire;
  // What the pin is for, where its name does not say it.
  std::string_view gloss;
};

// In the order a person at the board looks for them; the names come from the wire table.
constexpr std::array kOutputs{ShownPin{Wire::LED2, ""}, ShownPin{Wire::LED3, ""},
                              ShownPin{Wire::CommandeDeclenchement, "trip"}, ShownPin{Wire::alim, "supply"}};
constexpr std::array kInputs{ShownPin{Wire::SW1, ""}, ShownPin{Wire::BP1, ""}, ShownPin{Wire::BP2, ""},
                             ShownPin{Wire::Pin_7, ""}};

constexpr int timesShown(Wire wire) {
  int times = 0;
  for (const ShownPin& pin : kOutputs) {
    times += pin.wire == wire ? 1 : 0;
  }
  for (const ShownPin& pin : kInputs) {
    times += pin.wire == wire ? 1 : 0;
  }
  return times;
}

// A pin added to the wire table must find its place in one of the rows.
constexpr bool everyPinShownOnceInTheRowOfItsRole() {
  for (const WireFacts& wire : kWires) {
    if (timesShown(wire.wire) != (isPin(wire.wire) ? 1 : 0)) {
      return false;
    }
  }
  for (const ShownPin& pin : kOutputs) {
    if (roleOf(pin.wire) != WireRole::Output) {
      return false;
    }
  }
  for (const ShownPin& pin : kInputs) {
    if (!isPin(pin.wire) || roleOf(pin.wire) == WireRole::Output) {
      return false;
    }
  }
  return true;
}
static_assert(everyPinShownOnceInTheRowOfItsRole(), "each pin of the wire table shows once, in the row of its role");

struct LevelWords {
  std::string_view active;
  std::string_view rest;
};

// Push-buttons are active (pressed) away from their rest level; the others at level 1.
LevelWords wordsFor(WireRole role) {
  switch (role) {
    case WireRole::Output: return {"on", "off"};
    case WireRole::PushButton: return {"pressed", "released"};
    case WireRole::Input:
    case WireRole::BusLine: break;
  }
  return {"1", "0"};
}

PanelLine pinRow(std::string_view heading, std::span<const ShownPin> pins, const BoardFacts& facts) {
  PanelLine line = headed(heading);
  for (const ShownPin& pin : pins) {
    const WireFacts& wire = factsOf(pin.wire);
    const bool level = facts.level(pin.wire);
    const bool active = wire.role == WireRole::PushButton ? level != wire.restLevel : level;
    const LevelWords words = wordsFor(wire.role);
    if (line.columns() > kHeadingWidth) {
      line.add("  ");
    }
    line.add(pin.gloss.empty() ? fmt::format("{} ", wire.name) : fmt::format("{} ({}) ", wire.name, pin.gloss));
    line.add(std::string(active ? words.active : words.rest), active ? Tone::Lit : Tone::Dim);
  }
  return line;
}

}  // namespace

PanelLine outputsLine(const BoardFacts& facts) { return pinRow("Outputs", kOutputs, facts); }

PanelLine inputsLine(const BoardFacts& facts) { return pinRow("Inputs", kInputs, facts); }

}  // namespace tarvik::board::live
