// Tests of the float-to-uint16 truncation: the target's defined results where a C++ cast would
// be undefined (negative, NaN, past 32 bits) and the modulo-65536 store.
#include "mesure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct TruncationCase {
  float valeur;
  uint16 attendu;
};

TEST(Tronquer, FollowsTheTargetConversion) {
  const float infini = std::numeric_limits<float>::infinity();
  const TruncationCase cases[] = {
      // Below 1, negative and NaN all give 0 (the LM335 below 0 degrees).
      {-0.4f, 0u},
      {-273.0f, 0u},
      {-infini, 0u},
      {std::nanf(""), 0u},
      {0.0f, 0u},
      {0.999f, 0u},
      // Toward zero.
      {1.0f, 1u},
      {30.8f, 30u},
      {136.4f, 136u},
      // Kept modulo 65536 after the 32-bit conversion.
      {65535.9f, 65535u},
      {65536.0f, 0u},
      {65537.5f, 1u},
      {4294901760.0f, 0u},
      // Past the 32-bit range the conversion saturates at 0xFFFFFFFF.
      {4294967296.0f, 0xFFFFu},
      {1.0e20f, 0xFFFFu},
      {infini, 0xFFFFu},
  };
  for (const TruncationCase& c : cases) {
    EXPECT_EQ(tronquer(c.valeur), c.attendu) << "value " << c.valeur;
  }
}

}  // namespace
