// The dispatcher of the call gate, generated from component_operations.def: one case per
// operation, decoding the block's words into the host function's argument types.
#include "gate_dispatch.h"

#include <fmt/format.h>

#include <algorithm>

#include "project.h"

namespace tarvik::board {
namespace {

// The table's argument kinds as the parameter types of the component functions; the
// static_asserts below hold the table to the headers' declarations.
#define TARVIK_GATE_PARAMETER_uint8 uint8
#define TARVIK_GATE_PARAMETER_uint16 uint16
#define TARVIK_GATE_PARAMETER_uint32 uint32
#define TARVIK_GATE_PARAMETER_char8 char8
#define TARVIK_GATE_PARAMETER_text const char8*
#define TARVIK_GATE_PARAMETER_glyph_table

#define TARVIK_OPERATION_0(number, result, name)                                               \
  static_assert((number) != TARVIK_GATE_NO_OPERATION, #name ": operation numbers start at 1"); \
  static_assert(std::is_same_v<decltype(&name), result (*)()>, #name ": the table's types differ from the header's");
#define TARVIK_OPERATION_1(number, result, name, kind0)                                        \
  static_assert((number) != TARVIK_GATE_NO_OPERATION, #name ": operation numbers start at 1"); \
  static_assert(std::is_same_v<decltype(&name), result (*)(TARVIK_GATE_PARAMETER_##kind0)>,    \
                #name ": the table's types differ from the header's");
#define TARVIK_OPERATION_2(number, result, name, kind0, kind1)                                                   \
  static_assert((number) != TARVIK_GATE_NO_OPERATION, #name ": operation numbers start at 1");                   \
  static_assert(                                                                                                 \
      std::is_same_v<decltype(&name), result (*)(TARVIK_GATE_PARAMETER_##kind0, TARVIK_GATE_PARAMETER_##kind1)>, \
      #name ": the table's types differ from the header's");
#include "component_operations.def"
#undef TARVIK_OPERATION_0
#undef TARVIK_OPERATION_1
#undef TARVIK_OPERATION_2

// Puts the image's glyph table in the host component's place for one call, and the host's own
// back afterwards, whatever the call throws.
class GlyphTableInForce {
 public:
  explicit GlyphTableInForce(const uint8* table) : saved_(LCD_Char_1_glyphTable) { LCD_Char_1_glyphTable = table; }
  ~GlyphTableInForce() { LCD_Char_1_glyphTable = saved_; }
  GlyphTableInForce(const GlyphTableInForce&) = delete;
  GlyphTableInForce& operator=(const GlyphTableInForce&) = delete;

 private:
  const uint8* saved_;
};

// Runs one component call with the image's glyph table in force and returns its result word.
template <typename Result, typename Operation>
std::uint32_t perform(const uint8* imageGlyphTable, Operation&& operation) {
  const GlyphTableInForce glyphs(imageGlyphTable);
  if constexpr (std::is_void_v<Result>) {
    operation();
    return 0;
  } else {
    return gateResultWord<Result>(operation());
  }
}

// A char8 travels as its 8 bits whatever the signedness of char on either side.
char8 characterOf(std::uint32_t word) { return static_cast<char8>(static_cast<uint8>(word)); }

std::string faultAt(std::string_view operation, std::string_view what, std::uint32_t address) {
  return fmt::format("{}: {} at 0x{:08X}", operation, what, address);
}

}  // namespace

std::string_view gateOperationName(std::uint32_t operation) {
  switch (operation) {
#define TARVIK_OPERATION_0(number, result, name) \
  case number:                                   \
    return #name;
#define TARVIK_OPERATION_1(number, result, name, kind0) TARVIK_OPERATION_0(number, result, name)
#define TARVIK_OPERATION_2(number, result, name, kind0, kind1) TARVIK_OPERATION_0(number, result, name)
#include "component_operations.def"
#undef TARVIK_OPERATION_0
#undef TARVIK_OPERATION_1
#undef TARVIK_OPERATION_2
    default: return {};
  }
}

std::string GateDispatcher::readText(std::string_view operation, std::uint32_t address) const {
  // Read in pieces so that a short text costs a few reads; a piece that crosses the end of
  // memory is read again byte by byte, since the NUL may come before the end.
  constexpr std::uint32_t kPiece = 64;
  std::string text;
  std::array<std::uint8_t, kPiece> piece{};
  for (std::uint32_t offset = 0; offset < TARVIK_GATE_TEXT_BOUND; offset += kPiece) {
    const std::uint32_t count = std::min(kPiece, TARVIK_GATE_TEXT_BOUND - offset);
    const auto bytes = std::span(piece).first(count);
    const std::uint32_t at = address + offset;
    const bool whole = at >= address && memory_.read(at, bytes);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t byteAddress = at + i;
      if (!whole && (byteAddress < address || !memory_.read(byteAddress, bytes.subspan(i, 1)))) {
        if (byteAddress == address) {
          throw ImageFault(faultAt(operation, "text outside the target's memory", address));
        }
        throw ImageFault(fmt::format("{}: text at 0x{:08X} runs out of the target's memory at 0x{:08X}", operation,
                                     address, byteAddress));
      }
      if (bytes[i] == 0) {
        return text;
      }
      text.push_back(static_cast<char>(bytes[i]));
    }
  }
  throw ImageFault(
      faultAt(operation, fmt::format("text with no NUL within {} bytes", TARVIK_GATE_TEXT_BOUND), address));
}

void GateDispatcher::loadGlyphs(std::string_view operation, std::uint32_t address) {
  if (address == 0) {
    imageHasGlyphs_ = false;
    return;
  }
  std::array<uint8, LCD_Char_1_GLYPH_BYTES> glyphs{};
  if (address + glyphs.size() < address || !memory_.read(address, glyphs)) {
    throw ImageFault(
        faultAt(operation, fmt::format("glyph table of {} bytes outside the target's memory", glyphs.size()), address));
  }
  glyphs_ = glyphs;
  imageHasGlyphs_ = true;
}

// Each case reads what its arguments need from the target first (a fault leaves the board as it
// was), then calls the component function.
#define TARVIK_GATE_PREPARE_uint8(name, word)
#define TARVIK_GATE_PREPARE_uint16(name, word)
#define TARVIK_GATE_PREPARE_uint32(name, word)
#define TARVIK_GATE_PREPARE_char8(name, word)
#define TARVIK_GATE_PREPARE_text(name, word) const std::string text##word = readText(name, call.argument[word]);
#define TARVIK_GATE_PREPARE_glyph_table(name, word) loadGlyphs(name, call.argument[word]);

#define TARVIK_GATE_ARGUMENT_uint8(word) static_cast<uint8>(call.argument[word])
#define TARVIK_GATE_ARGUMENT_uint16(word) static_cast<uint16>(call.argument[word])
#define TARVIK_GATE_ARGUMENT_uint32(word) static_cast<uint32>(call.argument[word])
#define TARVIK_GATE_ARGUMENT_char8(word) characterOf(call.argument[word])
#define TARVIK_GATE_ARGUMENT_text(word) text##word.c_str()
#define TARVIK_GATE_ARGUMENT_glyph_table(word)

std::uint32_t GateDispatcher::dispatch(const GateCall& call) {
  switch (call.operation) {
#define TARVIK_OPERATION_0(number, result, name) \
  case number: return perform<result>(imageGlyphTable(), [&] { return name(); });
// Each preparing macro is a whole statement with no semicolon after it; a formatter would run it
// into the return that follows.
// clang-format off
#define TARVIK_OPERATION_1(number, result, name, kind0)                                              \
  case number: {                                                                                     \
    TARVIK_GATE_PREPARE_##kind0(#name, 0)                                                            \
    return perform<result>(imageGlyphTable(), [&] { return name(TARVIK_GATE_ARGUMENT_##kind0(0)); }); \
  }
#define TARVIK_OPERATION_2(number, result, name, kind0, kind1)                         \
  case number: {                                                                       \
    TARVIK_GATE_PREPARE_##kind0(#name, 0)                                              \
    TARVIK_GATE_PREPARE_##kind1(#name, 1)                                              \
    return perform<result>(imageGlyphTable(), [&] {                                    \
      return name(TARVIK_GATE_ARGUMENT_##kind0(0), TARVIK_GATE_ARGUMENT_##kind1(1));   \
    });                                                                                \
  }
// clang-format on
#include "component_operations.def"
#undef TARVIK_OPERATION_0
#undef TARVIK_OPERATION_1
#undef TARVIK_OPERATION_2
    default: throw ImageFault(fmt::format("call block at 0x{:08X}: unknown operation {}", call.block, call.operation));
  }
}

}  // namespace tarvik::board
