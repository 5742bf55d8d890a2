// How long the I2C_1 component waits: its bound on a held bus. What it reports (its status codes
// and bits) is in the component header the images include, I2C_1.h; its state between calls is
// in virtual_board/component_state.h.
#pragma once

#include "core/virtual_time.h"

namespace tarvik::board {

// How long an operation waits for the bus before it gives up and closes the transfer.
inline constexpr Nanoseconds kI2cWaitBound = 10 * kMillisecond;

}  // namespace tarvik::board
