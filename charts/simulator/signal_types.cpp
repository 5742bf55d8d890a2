// Signal types as the simulator shows them.
#include "simulator/signal_types.h"

#include <cmath>

namespace tarvik::sim {

using chart::SignalType;

std::string_view signalTypeName(SignalType type) {
  switch (type) {
    case SignalType::UInt16: return "uint16";
    case SignalType::Boolean: return "boolean";
    case SignalType::Double: break;
  }
  return "double";
}

std::optional<SignalRange> signalRange(SignalType type) {
  switch (type) {
    case SignalType::UInt16: return SignalRange{0.0, 65535.0};
    case SignalType::Boolean: return SignalRange{0.0, 1.0};
    case SignalType::Double: break;
  }
  return std::nullopt;
}

bool signalHolds(SignalType type, double value) {
  const auto range = signalRange(type);
  return !range || (value >= range->lowest && value <= range->highest && value == std::floor(value));
}

}  // namespace tarvik::sim
