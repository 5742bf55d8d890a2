// The host's monotonic clock, read only by live runs.
#pragma once

#include "core/virtual_time.h"

namespace tarvik::board::live {

// Nanoseconds on the host's monotonic clock.
[[nodiscard]] Nanoseconds hostNow();
// Sleeps until the monotonic clock reaches `at`, or a signal comes.
void sleepUntil(Nanoseconds at);

}  // namespace tarvik::board::live
