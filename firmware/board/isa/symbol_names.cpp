/*
 * Gives the name a C++ symbol has in its sources, through the C++ ABI demangler; a name without
 * "_Z", or one that fails to demangle, gives nothing.
 */
#include "symbol_names.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace tarvik::board::isa {

std::optional<std::string> demangledSymbol(const std::string& symbol) {
  if (!symbol.starts_with("_Z")) {
    return std::nullopt;
  }
  int status = 0;
  // Given no buffer, __cxa_demangle allocates its result with malloc, so std::free releases it.
  const std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status),
                                                         std::free);
  if (status != 0 || !demangled) {
    return std::nullopt;
  }
  return std::string(demangled.get());
}

}  // namespace tarvik::board::isa
