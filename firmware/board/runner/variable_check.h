// `expect var`, `wait-var` and `log var`: an image's module-level variable against the value a
// scenario gives, or shown, read with the variable's own type. Names and values are checked
// against the image before the run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "image_variables.h"
#include "scenario/scenario_steps.h"
#include "variable_memory.h"

namespace tarvik::runner {

struct VariableCheck {
  const board::ImageVariable* variable = nullptr;
  Comparison comparison = Comparison::Equal;
  // The bit pattern of an integer or of a float written in 0x, the float a decimal text denotes
  // (so that 0 and -0 compare equal), or the bytes of an array.
  std::variant<std::uint32_t, float, std::string> expected;
};

// Throw ScenarioError at the step's origin for an unknown name (or any name, for an image whose
// variables cannot be known), a value the type cannot hold, or an order asked of a byte array.
VariableCheck resolveVariable(const ExpectVar& step, const StepOrigin& origin, board::ImageVariables variables);
VariableCheck resolveVariable(const WaitVar& step, const StepOrigin& origin, board::ImageVariables variables);
const board::ImageVariable& findVariable(std::string_view name, const StepOrigin& origin,
                                         board::ImageVariables variables);

// Resolves every variable a scenario names (`expect var`, `wait-var`, `log var`), so that
// mistakes show before the run starts.
void checkScenarioVariables(const Scenario& scenario, board::ImageVariables variables);

// Nothing when the variable, read from `memory`, compares as asked with the value; otherwise what
// it holds, as showVariable() writes it.
std::optional<std::string> compareVariable(const VariableCheck& check, const board::VariableMemory& memory);

// What the variable holds, as a scenario would write it: a number and its bit pattern
// (`25.2 (0x41C9999A)`, `-1 (0xFF)`), or a byte array's text up to its last byte that is not NUL.
std::string showVariable(const board::ImageVariable& variable, const board::VariableMemory& memory);

}  // namespace tarvik::runner
