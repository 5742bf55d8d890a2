// --cast: what becomes of an input value that an integer port (uint16, or boolean as 0 and 1)
// cannot hold exactly. Without it such a value is refused, never changed unasked. round (to the
// nearest, halves away from zero) or floor makes a fraction whole, and saturate takes the nearer
// end of the port's range for a value beyond it; rounding comes first, so that round,saturate
// makes 65535.7 into 65535. NaN is refused whatever the cast: no integer stands for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "hosting/block.h"

namespace tarvik::sim {

struct IntegerCast {
  enum class Rounding { None, Nearest, Down };
  Rounding rounding = Rounding::None;
  bool saturate = false;
};

// "round", "floor", "saturate", or round or floor and saturate joined by a comma. Throws
// UsageError naming --cast.
IntegerCast integerCastNamed(std::string_view text);

// The value a port of this type takes for `value` with the cast; none when it cannot hold it.
std::optional<double> portValue(chart::SignalType type, double value, IntegerCast cast);

// Why a port of this type does not take `value` with the cast, and which --cast would make it take
// it: "is not a uint16 value (a whole number from 0 to 65535; --cast round would make it 599)".
std::string whyPortRefuses(chart::SignalType type, double value, IntegerCast cast);

}  // namespace tarvik::sim
