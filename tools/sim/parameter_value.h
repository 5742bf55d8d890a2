// A dialog parameter's value as the command line writes it: a number, or a matrix "[1 2; 3 4]".
#pragma once

#include <string>

#include "hosting/array.h"

namespace tarvik::sim {

// Throws UsageError quoting the text when it is neither.
chart::Array::Ptr parseParameterValue(const std::string& text);

}  // namespace tarvik::sim
