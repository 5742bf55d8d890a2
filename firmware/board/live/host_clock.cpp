// The monotonic clock through POSIX, whose absolute sleeps do not drift with the turns.
#include "host_clock.h"

#include <ctime>

namespace tarvik::board::live {

Nanoseconds hostNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<Nanoseconds>(now.tv_sec) * kSecond + now.tv_nsec;
}

void sleepUntil(Nanoseconds at) {
  const timespec until{static_cast<time_t>(at / kSecond), static_cast<long>(at % kSecond)};
  // Interrupted by a signal, it returns early: the caller looks at the stop flag next.
  clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
}

}  // namespace tarvik::board::live
