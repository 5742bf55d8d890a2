// What a message says of an input header that lacks columns for some inputs: every input without
// its column at once, each with the column that comes closest to it ('Debit' for debit: names are
// case-sensitive), and, when that explains it, the separator the header seems to be written with.
#pragma once

#include <span>
#include <string>

#include "input_reader.h"

namespace tarvik::sim {

// "no column for the input 'debit' (the header has 'Debit': names are case-sensitive)", or for
// several, "no column for 2 inputs: 'debit' (...) and 'rearmement'; the header's columns: ...".
std::string describeMissingColumns(std::span<const std::string> missing, const InputReader& reader);

}  // namespace tarvik::sim
