// The component layer on the target: one stub per operation of component_operations.def, each
// handing its operation number and arguments to the board through the call gate (gate.h). The
// board services the call with the same component implementations as the host build.
#include <stdint.h>

#include "LCD_Char_1_glyphs.h"
#include "gate.h"
#include "project.h"

// The component's own definition of the glyph table: an image whose folder supplies none loads
// no glyphs, as on the host.
__attribute__((weak)) const uint8* LCD_Char_1_glyphTable = 0;

// Inlined into every stub, so that each call's block lives on its own caller's stack. The
// barriers keep the compiler from moving the block's stores after the gate store, or the
// result's load before it: the board reads and writes the block behind the compiler's back.
static inline __attribute__((always_inline)) uint32 tarvik_gate_call(uint32 operation, uint32 argument0,
                                                                     uint32 argument1) {
  TarvikGateCall call = {operation, {argument0, argument1, 0u}, 0u};
  __asm__ volatile("" ::: "memory");
  *(volatile uint32_t*)TARVIK_GATE_CALL_ADDRESS = (uint32)(uintptr_t)&call;
  __asm__ volatile("" ::: "memory");
  return call.result;
}

// Parameters of a stub, by argument kind.
#define TARVIK_STUB_PARAMETER_uint8(name) uint8 name
#define TARVIK_STUB_PARAMETER_uint16(name) uint16 name
#define TARVIK_STUB_PARAMETER_uint32(name) uint32 name
#define TARVIK_STUB_PARAMETER_char8(name) char8 name
#define TARVIK_STUB_PARAMETER_text(name) char8 const name[]
#define TARVIK_STUB_PARAMETER_glyph_table(name) void

// An argument widened to its word in the block. A char8 goes as its 8 bits whatever the
// signedness of char, so that the board sees the same byte the image held.
#define TARVIK_STUB_ARGUMENT_uint8(name) (uint32)(name)
#define TARVIK_STUB_ARGUMENT_uint16(name) (uint32)(name)
#define TARVIK_STUB_ARGUMENT_uint32(name) (uint32)(name)
#define TARVIK_STUB_ARGUMENT_char8(name) (uint32)(uint8)(name)
#define TARVIK_STUB_ARGUMENT_text(name) (uint32)(uintptr_t)(name)
#define TARVIK_STUB_ARGUMENT_glyph_table(name) (uint32)(uintptr_t) LCD_Char_1_glyphTable

// The result narrowed to the operation's return type.
#define TARVIK_STUB_RETURN_void(call) (void)(call)
#define TARVIK_STUB_RETURN_uint8(call) return (uint8)(call)
#define TARVIK_STUB_RETURN_int16(call) return (int16)(call)

#define TARVIK_OPERATION_0(number, result, name) \
  result name(void) { TARVIK_STUB_RETURN_##result(tarvik_gate_call(number##u, 0u, 0u)); }

#define TARVIK_OPERATION_1(number, result, name, kind0)                                                    \
  result name(TARVIK_STUB_PARAMETER_##kind0(argument0)) {                                                  \
    TARVIK_STUB_RETURN_##result(tarvik_gate_call(number##u, TARVIK_STUB_ARGUMENT_##kind0(argument0), 0u)); \
  }

#define TARVIK_OPERATION_2(number, result, name, kind0, kind1)                                       \
  result name(TARVIK_STUB_PARAMETER_##kind0(argument0), TARVIK_STUB_PARAMETER_##kind1(argument1)) {  \
    TARVIK_STUB_RETURN_##result(tarvik_gate_call(number##u, TARVIK_STUB_ARGUMENT_##kind0(argument0), \
                                                 TARVIK_STUB_ARGUMENT_##kind1(argument1)));          \
  }

#include "component_operations.def"
