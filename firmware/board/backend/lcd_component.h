// Timing of the character-LCD components on the virtual board, for those who reason about the
// virtual time an LCD operation takes.
#pragma once

#include "core/virtual_time.h"

namespace tarvik::board::lcd_component {

// One E strobe on the 4-bit bus: the controller's enable cycle time.
inline constexpr Nanoseconds kEnableCycle = 1 * kMicrosecond;
// How long a byte (or the half-byte that selects the 4-bit interface) waits for the busy flag
// to read clear before it is given up, unsent; the operation that sent it then returns at once.
// An initialisation cut short this way is run again by the next operation that finds the
// controller answering.
inline constexpr Nanoseconds kBusyWaitBound = 10 * kMillisecond;

}  // namespace tarvik::board::lcd_component
