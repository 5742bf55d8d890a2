// Instants of a run's virtual time as a person writes them for a debugger (`monitor goto`,
// `--break-at`): a number and a unit as the runner's durations are written (500ms, 2s, 20us),
// with a fraction if need be (1.5s), and optionally a space before the unit, so that what
// `monitor time` prints (1.105987541 s) can be given back.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "core/virtual_time.h"

namespace tarvik::board::isa {

// The instant, or what is wrong with the text.
[[nodiscard]] std::variant<Nanoseconds, std::string> parseInstant(std::string_view text);

}  // namespace tarvik::board::isa
