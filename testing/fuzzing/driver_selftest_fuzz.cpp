// A target that breaks its promise on any input longer than three bytes, so that the test of the
// seeded driver can watch a failure being kept and replayed.
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t size) {
  TARVIK_FUZZ_REQUIRE(size <= 3, "{} bytes", size);
  return 0;
}
