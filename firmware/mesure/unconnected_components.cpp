// The component layer for tests of the measurement module's pure functions, which run without a
// virtual board: every operation of the one table exists, so that the module links, and stops the
// test naming itself if it is ever called.
#include <cstdio>
#include <cstdlib>

#include "project.h"

namespace {

[[noreturn]] void unconnected(const char* operation) {
  std::fprintf(stderr, "%s: a component called in a test that runs no board\n", operation);
  std::abort();
}

}  // namespace

#define TARVIK_UNCONNECTED_PARAMETER_uint8 uint8
#define TARVIK_UNCONNECTED_PARAMETER_uint16 uint16
#define TARVIK_UNCONNECTED_PARAMETER_uint32 uint32
#define TARVIK_UNCONNECTED_PARAMETER_char8 char8
#define TARVIK_UNCONNECTED_PARAMETER_text char8 const*
#define TARVIK_UNCONNECTED_PARAMETER_glyph_table void

#define TARVIK_OPERATION_0(number, result, name) \
  result name(void) { unconnected(#name); }
#define TARVIK_OPERATION_1(number, result, name, kind0) \
  result name(TARVIK_UNCONNECTED_PARAMETER_##kind0) { unconnected(#name); }
#define TARVIK_OPERATION_2(number, result, name, kind0, kind1) \
  result name(TARVIK_UNCONNECTED_PARAMETER_##kind0, TARVIK_UNCONNECTED_PARAMETER_##kind1) { unconnected(#name); }

#include "component_operations.def"
