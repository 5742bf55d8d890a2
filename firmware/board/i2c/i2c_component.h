// The state of the I2C_1 component that drives the bus master: its one-time initialisation,
// whether the block is enabled, and the status bits that I2C_1_MasterClearStatus hands back.
#pragma once

#include <cstdint>

#include "core/virtual_time.h"

namespace tarvik::board {

// Status bits accumulated by the master operations until I2C_1_MasterClearStatus.
inline constexpr std::uint8_t kI2cStatusTransferDone = 0x01;  // a transfer ended with a stop
inline constexpr std::uint8_t kI2cStatusNotAcknowledged = 0x02;  // an address or byte was refused
inline constexpr std::uint8_t kI2cStatusTimedOut = 0x04;  // an operation gave up on a held bus

// How long an operation waits for the bus before it gives up and closes the transfer.
inline constexpr Nanoseconds kI2cWaitBound = 10 * kMillisecond;

struct I2cComponent {
  bool initialised = false;
  bool enabled = false;
  std::uint8_t status = 0;
};

}  // namespace tarvik::board
