// Every component operation is linked wrapped (--wrap, one per row of component_operations.def):
// the firmware's calls on the host, and the call gate's dispatcher on tarvik-board, reach the
// operation through here, so that both builds report the same calls, with their arguments and
// results, to the board's observers that want them. Nobody wanting them costs one test per call.
#include <fmt/format.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/escaped_bytes.h"
#include "project.h"
#include "virtual_board/virtual_board.h"

namespace {

using tarvik::board::VirtualBoard;

// A text argument is shown whole up to this many bytes, as a serial line of the trace is.
constexpr std::size_t kShownTextBytes = 64;

std::string shown(uint8 value) { return fmt::format("{}", static_cast<unsigned>(value)); }
std::string shown(uint16 value) { return fmt::format("{}", value); }
std::string shown(uint32 value) { return fmt::format("{}", value); }
std::string shown(int16 value) { return fmt::format("{}", value); }

std::string shownCharacter(char8 value) {
  if (value == '\'') {
    return R"('\'')";
  }
  return fmt::format("'{}'", tarvik::board::escapeBytes(std::string_view(&value, 1)));
}

std::string shownText(const char8* text) {
  if (text == nullptr) {
    return "NULL";
  }
  const std::string_view whole(text);
  if (whole.size() <= kShownTextBytes) {
    return fmt::format("\"{}\"", tarvik::board::escapeBytes(whole));
  }
  return fmt::format("\"{}\"... {} bytes", tarvik::board::escapeBytes(whole.substr(0, kShownTextBytes)), whole.size());
}

// Runs `operation`, telling the observers about it when one wants to know: `describe` is only
// asked for then. A call cut short by the end of the run (RunEnded) reports no return.
template <typename Describe, typename Operation>
auto reported(Describe&& describe, Operation&& operation) {
  VirtualBoard& board = tarvik::board::currentBoard();
  if (!board.observers.wantsComponentCalls()) {
    return operation();
  }
  board.observers.componentCalled(describe(), board.now());
  using Result = decltype(operation());
  if constexpr (std::is_void_v<Result>) {
    operation();
    board.observers.componentReturned({}, board.now());
  } else {
    const Result result = operation();
    board.observers.componentReturned(shown(result), board.now());
    return result;
  }
}

}  // namespace

// The table's argument kinds as parameters: a glyph_table is no parameter of the function.
#define TARVIK_REPORT_PARAMETER_uint8(n) uint8 argument##n
#define TARVIK_REPORT_PARAMETER_uint16(n) uint16 argument##n
#define TARVIK_REPORT_PARAMETER_uint32(n) uint32 argument##n
#define TARVIK_REPORT_PARAMETER_char8(n) char8 argument##n
#define TARVIK_REPORT_PARAMETER_text(n) const char8* argument##n
#define TARVIK_REPORT_PARAMETER_glyph_table(n) void

#define TARVIK_REPORT_ARGUMENT_uint8(n) argument##n
#define TARVIK_REPORT_ARGUMENT_uint16(n) argument##n
#define TARVIK_REPORT_ARGUMENT_uint32(n) argument##n
#define TARVIK_REPORT_ARGUMENT_char8(n) argument##n
#define TARVIK_REPORT_ARGUMENT_text(n) argument##n
#define TARVIK_REPORT_ARGUMENT_glyph_table(n)

#define TARVIK_REPORT_SHOWN_uint8(n) shown(argument##n)
#define TARVIK_REPORT_SHOWN_uint16(n) shown(argument##n)
#define TARVIK_REPORT_SHOWN_uint32(n) shown(argument##n)
#define TARVIK_REPORT_SHOWN_char8(n) shownCharacter(argument##n)
#define TARVIK_REPORT_SHOWN_text(n) shownText(argument##n)
#define TARVIK_REPORT_SHOWN_glyph_table(n) std::string()

// clang-format off
#define TARVIK_OPERATION_0(number, result, name)                                  \
  extern "C" result __real_##name(void);                                          \
  extern "C" result __wrap_##name(void) {                                         \
    return reported([] { return std::string(#name "()"); },                       \
                    [] { return __real_##name(); });                              \
  }
#define TARVIK_OPERATION_1(number, result, name, kind0)                           \
  extern "C" result __real_##name(TARVIK_REPORT_PARAMETER_##kind0(0));            \
  extern "C" result __wrap_##name(TARVIK_REPORT_PARAMETER_##kind0(0)) {           \
    return reported(                                                              \
        [&] { return fmt::format(#name "({})", TARVIK_REPORT_SHOWN_##kind0(0)); }, \
        [&] { return __real_##name(TARVIK_REPORT_ARGUMENT_##kind0(0)); });        \
  }
#define TARVIK_OPERATION_2(number, result, name, kind0, kind1)                    \
  extern "C" result __real_##name(TARVIK_REPORT_PARAMETER_##kind0(0),             \
                                  TARVIK_REPORT_PARAMETER_##kind1(1));            \
  extern "C" result __wrap_##name(TARVIK_REPORT_PARAMETER_##kind0(0),             \
                                  TARVIK_REPORT_PARAMETER_##kind1(1)) {           \
    return reported(                                                              \
        [&] {                                                                     \
          return fmt::format(#name "({}, {})", TARVIK_REPORT_SHOWN_##kind0(0),    \
                             TARVIK_REPORT_SHOWN_##kind1(1));                     \
        },                                                                        \
        [&] {                                                                     \
          return __real_##name(TARVIK_REPORT_ARGUMENT_##kind0(0),                 \
                               TARVIK_REPORT_ARGUMENT_##kind1(1));                \
        });                                                                       \
  }
// clang-format on
#include "component_operations.def"
#undef TARVIK_OPERATION_0
#undef TARVIK_OPERATION_1
#undef TARVIK_OPERATION_2
