// The view's keys: what each one does, as the scenario lines it applies, and the legend that
// shows them on screen. One table gives both, so the legend cannot tell of a key that does
// something else.
//
// A terminal reports no key release, so the push-buttons toggle: a key presses its button when
// it is at rest and releases it when it is pressed. Values step from the model's current one.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board_facts.h"

namespace tarvik::board::live {

struct KeyEffect {
  // Scenario lines, applied in order; a refused one stops the rest.
  std::vector<std::string> lines;
  bool quit = false;
  // Why the key applies nothing, when it does not quit either.
  std::string nothingToDo;
};

struct KeyBinding {
  // The key, or a pair: lower case steps down, upper case up.
  std::string_view keys;
  // A key that works a pin toggles it as its role in the wire table says (a push-button pressed
  // or released, an input set to 0 or 1); the legend names it as the table does.
  std::optional<Wire> pin{};
  // For a key that works no pin: what the legend says of it, and what it does.
  std::string_view does{};
  KeyEffect (*effect)(char key, const BoardFacts& facts) = nullptr;
};

[[nodiscard]] std::span<const KeyBinding> keyBindings();

// What the legend says the key does: "SW1", "Pin_7 0/1", "LM335 -/+1 °C".
[[nodiscard]] std::string legendWords(const KeyBinding& binding);

// What `key` does on a board in the state `facts`, or nothing when it is none of the view's.
[[nodiscard]] std::optional<KeyEffect> keyEffect(int key, const BoardFacts& facts);

// A number as a scenario line takes it: plain decimals, at most six of them, no exponent.
[[nodiscard]] std::string scenarioNumber(double value);

}  // namespace tarvik::board::live
