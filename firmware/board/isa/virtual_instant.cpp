// Instants with fractions, over the runner's units.
#include "virtual_instant.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include "scenario/duration.h"
#include "scenario/text_escapes.h"

namespace tarvik::board::isa {
namespace {

// Decimal digits as a number: nothing when it does not fit.
std::optional<std::uint64_t> numberOf(std::string_view digits) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

// How many decimal digits `text` has from `from` on.
std::size_t digitsAt(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
    ++end;
  }
  return end - from;
}

}  // namespace

std::variant<Nanoseconds, std::string> parseInstant(std::string_view text) {
  const auto bad = [&] {
    return fmt::format("bad instant '{}': write a number and a unit, ns, us, ms, s, min or h (1.5s, 250ms, 20us)",
                       runner::showWritten(text));
  };
  const std::size_t whole = digitsAt(text, 0);
  if (whole == 0) {
    return bad();
  }
  std::size_t at = whole;
  std::string_view fraction;
  if (at < text.size() && text[at] == '.') {
    const std::size_t count = digitsAt(text, at + 1);
    if (count == 0) {
      return bad();
    }
    fraction = text.substr(at + 1, count);
    at += 1 + count;
  }
  while (at < text.size() && text[at] == ' ') {
    ++at;
  }
  // One of the unit's length, in the runner's own terms.
  const auto unit = runner::parseDuration(fmt::format("1{}", text.substr(at)));
  if (!std::holds_alternative<Nanoseconds>(unit) || at == text.size()) {
    return bad();
  }
  const auto length = static_cast<std::uint64_t>(std::get<Nanoseconds>(unit));
  const std::optional<std::uint64_t> count = numberOf(text.substr(0, whole));
  constexpr auto kLongest = static_cast<std::uint64_t>(kNever);
  const auto tooLong = [&] {
    return fmt::format("instant '{}' is past the end of virtual time", runner::showWritten(text));
  };
  if (!count || *count > kLongest / length) {
    return tooLong();
  }
  std::uint64_t nanoseconds = *count * length;
  // The fraction of the unit, to the nanosecond: 1.0000000005s is finer than the clock.
  std::uint64_t scale = 1;
  std::uint64_t part = 0;
  for (const char digit : fraction) {
    if (scale > std::numeric_limits<std::uint64_t>::max() / 10 / length) {
      return fmt::format("instant '{}' is finer than the clock's nanosecond", runner::showWritten(text));
    }
    scale *= 10;
    part = part * 10 + static_cast<std::uint64_t>(digit - '0');
  }
  if ((part * length) % scale != 0) {
    return fmt::format("instant '{}' is finer than the clock's nanosecond", runner::showWritten(text));
  }
  nanoseconds += part * length / scale;
  if (nanoseconds >= kLongest) {
    return tooLong();
  }
  return static_cast<Nanoseconds>(nanoseconds);
}

}  // namespace tarvik::board::isa
