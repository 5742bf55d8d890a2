// Timing of the character-LCD components on the virtual board, for those who reason about the
// virtual time an LCD operation takes.
#pragma once

#include "core/virtual_time.h"

namespace tarvik::board::lcd_component {

// One E strobe on the 4-bit bus: the controller's enable cycle time.
inline constexpr Nanoseconds kEnableCycle = 1 * kMicrosecond;
// Within a cycle, which ends as E falls: RS, R/W and a written nibble go on the bus kBusHold after
// the previous cycle ended, and E is high for the last kEnableHigh of it. These are the HD44780U's
// minimum address hold time and enable pulse width at 2.7 to 4.5 V, the column of its bus timing
// whose enable cycle is the 1 us above; the address set-up (60 ns) and data set-up (195 ns) fit in
// what is left.
inline constexpr Nanoseconds kBusHold = 20;
inline constexpr Nanoseconds kEnableHigh = 450;
// How long a byte (or the half-byte that selects the 4-bit interface) waits for the busy flag
// to read clear before it is given up, unsent; the operation that sent it then returns at once.
// An initialisation cut short this way is run again by the next operation that finds the
// controller answering.
inline constexpr Nanoseconds kBusyWaitBound = 10 * kMillisecond;

}  // namespace tarvik::board::lcd_component
