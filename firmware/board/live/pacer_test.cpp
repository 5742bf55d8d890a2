// The pace of a live run as arithmetic: when each virtual instant is due on the host's clock,
// when a run counts as behind and how it starts again, and the pace measured.
#include "pacer.h"

#include <gtest/gtest.h>

namespace tarvik::board::live {
namespace {

constexpr Nanoseconds kHostStart = 5 * kSecond;

TEST(Pacer, VirtualInstantsFallDueAtTheFactorFromTheOrigin) {
  struct Case {
    double factor;
    Nanoseconds virtualAt;
    Nanoseconds hostDue;
  };
  const Case cases[] = {
      {1.0, 2 * kSecond, kHostStart + 1 * kSecond},  // virtual origin at 1 s
      {20.0, 3 * kSecond, kHostStart + 100 * kMillisecond},
      {0.5, 1500 * kMillisecond, kHostStart + 1 * kSecond},
      {1e6, 3601 * kSecond, kHostStart + 3600 * kMicrosecond},
      {0.001, 1 * kSecond + 1 * kMillisecond, kHostStart + 1 * kSecond},
  };
  for (const Case& c : cases) {
    Pacer pacer(c.factor);
    pacer.start(1 * kSecond, kHostStart);
    EXPECT_EQ(pacer.hostDueAt(c.virtualAt), c.hostDue) << "factor " << c.factor;
  }
}

TEST(Pacer, ARunWithinTheToleranceIsNotBehind) {
  Pacer pacer(2.0);
  pacer.start(0, kHostStart);
  EXPECT_FALSE(pacer.reached(2 * kSecond, kHostStart + 1 * kSecond + Pacer::kTolerance));
  // Still measured from the first origin: nothing moved it.
  EXPECT_EQ(pacer.hostDueAt(4 * kSecond), kHostStart + 2 * kSecond);
}

TEST(Pacer, ARunTooFarBehindSaysByHowMuchAndGoesOnFromWhereItIs) {
  Pacer pacer(2.0);
  pacer.start(0, kHostStart);
  const Nanoseconds late = Pacer::kTolerance + 1;
  const auto behind = pacer.reached(2 * kSecond, kHostStart + 1 * kSecond + late);
  ASSERT_TRUE(behind);
  EXPECT_EQ(*behind, late);
  // No rush to make up for it: the next second of virtual time takes half a second from now.
  EXPECT_EQ(pacer.hostDueAt(3 * kSecond), kHostStart + 1 * kSecond + late + 500 * kMillisecond);
  EXPECT_FALSE(pacer.reached(3 * kSecond, kHostStart + 1 * kSecond + late + 500 * kMillisecond));
}

TEST(PaceMeter, MeasuresVirtualTimePerHostTimeOverTheLastWindow) {
  PaceMeter meter;
  EXPECT_FALSE(meter.pace());
  // Ten times real time for three seconds, then twice real time.
  Nanoseconds virtualAt = 0;
  Nanoseconds host = 0;
  for (int turn = 0; turn < 3000; ++turn) {
    meter.sample(virtualAt, host);
    virtualAt += 10 * kMillisecond;
    host += kMillisecond;
  }
  ASSERT_TRUE(meter.pace());
  EXPECT_NEAR(*meter.pace(), 10.0, 1e-9);
  for (int turn = 0; turn < 1000; ++turn) {
    meter.sample(virtualAt, host);
    virtualAt += 2 * kMillisecond;
    host += kMillisecond;
  }
  // A window later only the new pace counts.
  EXPECT_NEAR(*meter.pace(), 2.0, 1e-9);
}

TEST(PaceMeter, GivesNoFigureOverTooShortASpan) {
  PaceMeter meter;
  meter.sample(0, 0);
  meter.sample(kMillisecond, PaceMeter::kWindow / 10 - 1);
  EXPECT_FALSE(meter.pace());
  meter.sample(2 * kMillisecond, PaceMeter::kWindow / 10);
  EXPECT_TRUE(meter.pace());
}

}  // namespace
}  // namespace tarvik::board::live
