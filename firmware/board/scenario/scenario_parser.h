// Reads scenario files into steps. Every error names the file and line and what was wrong, and
// is raised before the run starts.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "scenario_steps.h"

namespace tarvik::runner {

// A scenario or setting that cannot be run; what() is "where: what was wrong".
struct ScenarioError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses a whole scenario; `fileName` is how messages name it.
Scenario parseScenario(std::string_view text, std::string_view fileName);
Scenario loadScenario(const std::filesystem::path& file);

// The names the step `set` takes (and so `--set`): the input pins, then the sensors and converters,
// "SW1, BP1, BP2, Pin_7, lm335, battery, adc or ds1621".
std::string setInputNames();

// One `--set NAME=VALUE` of the command line, read as the step `set NAME VALUE`.
Step parseSetting(std::string_view nameEqualsValue);

}  // namespace tarvik::runner
