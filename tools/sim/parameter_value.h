// A dialog parameter's value as the command line writes it: a number, or a matrix "[1 2; 3 4]".
#pragma once

#include <string>

#include "hosting/array.h"

namespace tarvik::sim {

// Throws UsageError quoting the text when it is neither.
chart::Array::Ptr parseParameterValue(const std::string& text);

// A value as --param writes it: a scalar as its number, anything else as a matrix "[1 2; 3 4]",
// each number in its shortest exact form, so that parseParameterValue reads it back unchanged.
std::string parameterText(const chart::Array& value);

}  // namespace tarvik::sim
