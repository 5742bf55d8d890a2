// `expect var`: an image's module-level variable against the value a scenario gives, read with
// the variable's own type. Names and values are checked against the image before the run.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "image_variables.h"
#include "scenario/scenario_steps.h"
#include "variable_memory.h"

namespace tarvik::runner {

struct VariableCheck {
  const board::ImageVariable* variable = nullptr;
  // The bit pattern of an integer or of a float written in 0x, the float a decimal text denotes
  // (so that 0 and -0 compare equal), or the bytes of an array.
  std::variant<std::uint32_t, float, std::string> expected;
};

// Throws ScenarioError at the step's origin for an unknown name or a value the type cannot hold.
VariableCheck resolveVariable(const ExpectVar& step, const StepOrigin& origin,
                              std::span<const board::ImageVariable> variables);

// Resolves every `expect var` of a scenario, so that mistakes show before the run starts.
void checkScenarioVariables(const Scenario& scenario, std::span<const board::ImageVariable> variables);

// Nothing when the variable, read from `memory`, holds the value; otherwise what it holds, as a
// scenario would write it.
std::optional<std::string> compareVariable(const VariableCheck& check, const board::VariableMemory& memory);

}  // namespace tarvik::runner
