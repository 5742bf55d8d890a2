// The promise check of a fuzz target: a broken promise prints what was promised, where, and why it
// failed, then aborts, so that the seeded driver and libFuzzer both keep the input that broke it.
#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>

namespace tarvik::fuzzing {

[[noreturn]] void promiseBroken(std::string_view condition, std::string_view file, int line, const std::string& why);

}  // namespace tarvik::fuzzing

#define TARVIK_FUZZ_REQUIRE(condition, ...)                                                         \
  do {                                                                                              \
    if (!(condition)) {                                                                             \
      ::tarvik::fuzzing::promiseBroken(#condition, __FILE__, __LINE__, ::fmt::format(__VA_ARGS__)); \
    }                                                                                               \
  } while (false)
