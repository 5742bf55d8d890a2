// Symbols of the image as its sources name their functions.
#pragma once

#include <optional>
#include <string>

namespace tarvik::board::isa {

// The demangled name of a C++ symbol ("_Z..."), e.g. "descendre(unsigned char)"; nothing for a C
// name, which is already the source's (the demangler would read a lone "i" or "f" as a type).
std::optional<std::string> demangledSymbol(const std::string& symbol);

}  // namespace tarvik::board::isa
