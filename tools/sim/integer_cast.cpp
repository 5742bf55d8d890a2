// Converting input values for integer ports, as --cast asks.
#include "integer_cast.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "simulator/signal_types.h"
#include "usage_error.h"

namespace tarvik::sim {

using chart::SignalType;

namespace {

// The values of an integer type as a message names them.
std::string valuesOf(SignalType type, SignalRange range) {
  // A boolean port's values are named as 0 or 1 rather than by its numeric range.
  if (type == SignalType::Boolean) return "0 or 1";
  return fmt::format("a whole number from {} to {}", range.lowest, range.highest);
}

// Words come in the order rounding then saturate, the same spelling integerCastNamed accepts:
// {Down, saturate} gives "floor,saturate". A cast with neither would give an empty string, but
// every cast widerCasts returns has at least one.
std::string castName(IntegerCast cast) {
  std::vector<std::string_view> words;
  if (cast.rounding == IntegerCast::Rounding::Nearest) words.push_back("round");
  if (cast.rounding == IntegerCast::Rounding::Down) words.push_back("floor");
  if (cast.saturate) words.push_back("saturate");
  return fmt::format("{}", fmt::join(words, ","));
}

// Every refusal starts with the whole --cast text as given, so "--cast round,round" reads "--cast
// round,round: give one of round and floor, once".
[[noreturn]] void refuseCast(std::string_view text, std::string_view why) {
  throw UsageError(fmt::format("--cast {}: {}", text, why));
}

// The casts that add one conversion to `cast`, for the message of a refused value.
std::vector<IntegerCast> widerCasts(IntegerCast cast) {
  // Each result adds exactly one conversion: {None, false} gives round, floor and saturate in that
  // order, {Nearest, false} gives only round,saturate, and {Down, true} gives none.
  std::vector<IntegerCast> wider;
  if (cast.rounding == IntegerCast::Rounding::None) {
    wider.push_back({IntegerCast::Rounding::Nearest, cast.saturate});
    wider.push_back({IntegerCast::Rounding::Down, cast.saturate});
  }
  // The existing rounding is kept, so the added saturate joins it rather than replacing it.
  if (!cast.saturate) wider.push_back({cast.rounding, true});
  return wider;
}

}  // namespace

IntegerCast integerCastNamed(std::string_view text) {
  IntegerCast cast;
  std::string_view rest = text;
  do {
    // find gives npos when no comma is left; min turns that into the size, so the word is the
    // whole rest.
    const std::size_t comma = std::min(rest.find(','), rest.size());
    const std::string_view word = rest.substr(0, comma);
    // After the last word rest is empty and the loop ends. An empty text still runs the body once,
    // and its empty word is refused as not a cast.
    rest = comma < rest.size() ? rest.substr(comma + 1) : std::string_view();
    if (word == "round" || word == "floor") {
      // This refuses both a repeated rounding and round together with floor.
      if (cast.rounding != IntegerCast::Rounding::None) refuseCast(text, "give one of round and floor, once");
      cast.rounding = word == "round" ? IntegerCast::Rounding::Nearest : IntegerCast::Rounding::Down;
    } else if (word == "saturate") {
      if (cast.saturate) refuseCast(text, "saturate is given twice");
      cast.saturate = true;
    } else {
      refuseCast(text, fmt::format("'{}' is not a cast: expected round, floor or saturate, or round or floor and "
                                   "saturate joined by a comma (round,saturate)",
                                   word));
    }
  } while (!rest.empty());
  // "round," ends the loop before an empty word is seen, so it needs this check. An inner empty
  // word, as in "round,,saturate", is refused by the else branch instead.
  if (text.ends_with(',')) refuseCast(text, "a cast is missing after the last comma");
  return cast;
}

std::optional<double> portValue(SignalType type, double value, IntegerCast cast) {
  const auto range = signalRange(type);
  // A type without a range takes the value unchanged, whatever the cast.
  if (!range) return value;
  // Rounding comes before clamping, so round,saturate makes 65535.7 into 65536 and then 65535.
  if (cast.rounding == IntegerCast::Rounding::Nearest) value = std::round(value);
  if (cast.rounding == IntegerCast::Rounding::Down) value = std::floor(value);
  // NaN stays NaN through both, and no integer type holds it.
  if (cast.saturate) value = std::clamp(value, range->lowest, range->highest);
  // Whatever the cast has left, signalHolds decides; any value it refuses gives none.
  if (!signalHolds(type, value)) return std::nullopt;
  // A negative fraction rounded up to zero is -0, which a port takes as 0 and a message shows so.
  return value + 0.0;
}

std::string whyPortRefuses(SignalType type, double value, IntegerCast cast) {
  const auto range = signalRange(type);
  // Without a range, no cast applies, so only the type is named.
  if (!range) return fmt::format("is not a {} value", signalTypeName(type));
  std::vector<std::string> remedies;
  // Each wider cast is tried through portValue, and only those the port then takes are offered.
  // For uint16 70000 with no cast, round and floor leave 70000 and are refused, while saturate
  // gives 65535.
  for (const IntegerCast wider : widerCasts(cast)) {
    if (const auto taken = portValue(type, value, wider)) {
      // Only the first remedy says "would make it". For 598.6 the remedies are round to 599 and
      // floor to 598, which read as "--cast round would make it 599 and --cast floor 598";
      // saturate leaves a fraction and is dropped.
      remedies.push_back(remedies.empty() ? fmt::format("--cast {} would make it {}", castName(wider), *taken)
                                          : fmt::format("--cast {} {}", castName(wider), *taken));
    }
  }
  // The "; " separator appears only when there is at least one remedy.
  return fmt::format("is not a {} value ({}{}{})", signalTypeName(type), valuesOf(type, *range),
                     remedies.empty() ? "" : "; ", fmt::join(remedies, " and "));
}

}  // namespace tarvik::sim
