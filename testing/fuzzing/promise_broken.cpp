// A fuzz target's broken promise: said on standard error, then an abort, which both drivers treat
// as a failure and answer by keeping the input.
#include "fuzz_check.h"

#include <cstdio>
#include <cstdlib>

namespace tarvik::fuzzing {

void promiseBroken(std::string_view condition, std::string_view file, int line, const std::string& why) {
  std::fprintf(stderr, "%.*s:%d: broken promise (%.*s): %s\n", static_cast<int>(file.size()), file.data(), line,
               static_cast<int>(condition.size()), condition.data(), why.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace tarvik::fuzzing
