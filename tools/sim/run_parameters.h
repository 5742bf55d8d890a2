// The dialog parameters of a run: those given with --param over those a restored state was saved
// with. As in a block-diagram simulator, no block runs with a dialog parameter left unset.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "diagram.h"
#include "saved_state_file.h"

namespace tarvik::sim {

// A saved value that a --param replaced.
struct ParameterChange {
  std::string name;   // as --param takes it
  std::string saved;  // each value as --param writes it
  std::string given;
};

// Sets the diagram's dialog parameters from `given` ("NAME=VALUE" each) and, for those not given,
// from `saved` (the state being restored, read from `savedFile`), which must fit the diagram.
// Throws UsageError naming, with the names that are valid, every unknown or repeated --param, a
// malformed one, a saved parameter that its chart does not have, or, when `required`, every
// parameter left without a value. Returns the saved values that a --param replaced.
std::vector<ParameterChange> setRunParameters(Diagram& diagram, std::span<const std::string> given,
                                              const SavedRun* saved, const std::string& savedFile, bool required);

// What a restored run says of its replaced parameters: "--param changes what FILE saved: NAME
// OLD -> NEW, ...".
std::string parameterChangesNote(const std::vector<ParameterChange>& changes, const std::string& savedFile);

}  // namespace tarvik::sim
