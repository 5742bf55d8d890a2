// Reading and writing a block's signal in the storage type of its port. The host lays each port
// out in its own type (double, unsigned 16-bit, boolean byte); the chart code works in doubles.
#pragma once

#include <cstdint>

#include "block.h"
#include "integer_conversion.h"

namespace tarvik::chart {

inline double readValue(const void* address, SignalType type) {
  switch (type) {
    case SignalType::UInt16: return *static_cast<const std::uint16_t*>(address);
    case SignalType::Boolean: return *static_cast<const std::uint8_t*>(address) != 0 ? 1.0 : 0.0;
    case SignalType::Double: break;
  }
  return *static_cast<const double*>(address);
}

inline double readSignal(const Signal& signal) { return readValue(signal.address, signal.type); }

// The chart writes only values its port holds; anything else still gets a defined result
// (wrapped for uint16, any non-zero for boolean) rather than undefined behaviour.
inline void writeSignal(const Signal& signal, double value) {
  switch (signal.type) {
    case SignalType::UInt16: *static_cast<std::uint16_t*>(signal.address) = toUint16(value).value; return;
    case SignalType::Boolean: *static_cast<std::uint8_t*>(signal.address) = value != 0.0 ? 1 : 0; return;
    case SignalType::Double: break;
  }
  *static_cast<double*>(signal.address) = value;
}

}  // namespace tarvik::chart
