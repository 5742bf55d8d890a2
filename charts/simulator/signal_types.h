// A port's signal type as the simulator shows it to its users: its name, the values it holds
// (the range of an integer type), and whether a value fits it exactly.
#pragma once

#include <optional>
#include <string_view>

#include "hosting/block.h"

namespace tarvik::sim {

struct SignalRange {
  double lowest = 0.0;
  double highest = 0.0;
};

// "double", "uint16" or "boolean", as port types are written in the block-diagram tool.
std::string_view signalTypeName(chart::SignalType type);

// The whole numbers an integer type holds (a boolean holds 0 and 1); none for a double.
std::optional<SignalRange> signalRange(chart::SignalType type);

// Whether storing `value` in a signal of this type keeps it unchanged (no rounding, no wrapping).
bool signalHolds(chart::SignalType type, double value);

}  // namespace tarvik::sim
