// Tests of the hexadecimal encoder of the frame's value fields.
#include "HexToASCII.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct HexCase {
  uint16 value;
  const char* digits;
};

TEST(HexToASCII, WritesTwoUpperCaseDigitsHighHalfFirstAndNothingElse) {
  const HexCase cases[] = {{0, "00"}, {9, "09"}, {10, "0A"}, {15, "0F"}, {37, "25"}, {200, "C8"}, {255, "FF"}};
  for (const HexCase& c : cases) {
    // A sentinel after the two characters shows that no terminating NUL is written.
    uint8 out[3] = {'?', '?', '#'};
    HexToASCII(c.value, out);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), 2), c.digits) << "value " << c.value;
    EXPECT_EQ(out[2], '#') << "value " << c.value;
  }
}

}  // namespace
