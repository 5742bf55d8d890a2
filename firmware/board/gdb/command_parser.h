// A packet's payload read as a command, or refused with what is wrong with it. Packets we do not
// implement are not errors: they parse as command::Unsupported, which the protocol answers with
// the empty packet.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "remote_commands.h"

namespace tarvik::board::gdb {

// Names the packet and the field that is wrong: "m: the length 'zz' is not a 32-bit hex number".
struct ParseError {
  std::string message;
};

[[nodiscard]] std::variant<Command, ParseError> parseCommand(std::string_view payload);

}  // namespace tarvik::board::gdb
