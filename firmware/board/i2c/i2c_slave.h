// What a device on the I2C bus sees of the master: its own address after a start, the bytes
// written to it, the bytes it is asked for, and the stop that ends the transfer. A slave
// answers each received byte with its acknowledge, as the ninth clock does on the wire.
#pragma once

#include <cstdint>

namespace tarvik::board {

class I2cSlave {
 public:
  virtual ~I2cSlave() = default;

  // The 7-bit address the slave answers to.
  [[nodiscard]] virtual std::uint8_t address() const = 0;
  // Its address followed a START or repeated START; returns whether it acknowledges.
  virtual bool addressed(bool read) = 0;
  // A byte written by the master while the slave is addressed for writing; returns whether
  // it acknowledges the byte.
  virtual bool written(std::uint8_t byte) = 0;
  // The next byte the slave shifts out while addressed for reading.
  virtual std::uint8_t read() = 0;
  // The transfer is over: a STOP, or the master gave the bus up.
  virtual void stopped() = 0;
};

}  // namespace tarvik::board
