// Parsing and printing of virtual-time durations.
#include "duration.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <fmt/format.h>

#include "text_escapes.h"

namespace tarvik::runner {
namespace {

// A unit's spelling and how many nanoseconds one of it lasts; both unit tables below are built
// from this pair.
struct Unit {
  std::string_view name;
  board::Nanoseconds length;
};

// Longest names first where one is a prefix of another's ending ("ms" before "s").
constexpr std::array<Unit, 7> kUnits = {{{"min", 60 * board::kSecond},
                                         {"ns", board::kNanosecond},
                                         {"us", board::kMicrosecond},
                                         {"\xC2\xB5s", board::kMicrosecond},
                                         {"ms", board::kMillisecond},
                                         {"s", board::kSecond},
                                         {"h", 3600 * board::kSecond}}};

}  // namespace

// Accepts only ASCII digits followed at once by a unit spelled exactly as in kUnits, so a sign,
// space, decimal point or other letter case gets the same refusal; for "500ms" the digits end at
// index 3, the unit is "ms" and the result is 500 * board::kMillisecond.
std::variant<board::Nanoseconds, std::string> parseDuration(std::string_view text) {
  const auto bad = [&] { return fmt::format("bad duration '{}': write {}", showWritten(text), kDurationForms); };
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    ++digits;
  }
  if (digits == 0) {
    return bad();
  }
  const std::string_view unitText = text.substr(digits);
  const Unit* unit = nullptr;
  for (const Unit& candidate : kUnits) {
    if (candidate.name == unitText) {
      unit = &candidate;
      break;
    }
  }
  if (unit == nullptr) {
    return bad();
  }
  std::uint64_t count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + digits, count);
  // Keeping count strictly below kNever / length keeps the product on the last line below
  // board::kNever; a digit run too long for 64 bits makes from_chars report an error and gets the
  // same message.
  const auto limit = static_cast<std::uint64_t>(board::kNever / unit->length);
  if (error != std::errc{} || end != text.data() + digits || count >= limit) {
    return fmt::format("duration '{}' is too long for the virtual clock", showWritten(text));
  }
  return static_cast<board::Nanoseconds>(count) * unit->length;
}

std::string formatDuration(board::Nanoseconds duration) {
  if (duration == 0) {
    return "0s";
  }
  constexpr std::array<Unit, 6> kLargestFirst = {{{"h", 3600 * board::kSecond},
                                                  {"min", 60 * board::kSecond},
                                                  {"s", board::kSecond},
                                                  {"ms", board::kMillisecond},
                                                  {"us", board::kMicrosecond},
                                                  {"ns", board::kNanosecond}}};
  // Tries units from hours down and takes the first that divides evenly: 1500000000 is not whole
  // hours, minutes or seconds, but 1500000000 % 1000000 is 0, giving "1500ms".
  for (const Unit& unit : kLargestFirst) {
    if (duration % unit.length == 0) {
      return fmt::format("{}{}", duration / unit.length, unit.name);
    }
  }
  return fmt::format("{}ns", duration);
}

std::string formatInstant(board::Nanoseconds at) {
  // {:09} zero-pads the sub-second remainder to nine digits, so 1250000000 prints as "1.250000000
  // s".
  return fmt::format("{}.{:09} s", at / board::kSecond, at % board::kSecond);
}

}  // namespace tarvik::runner
