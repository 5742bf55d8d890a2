// The error replies, "E" and two hex digits. gdb shows the number and nothing more, so each
// kind of refusal has its own, to tell them apart in a packet log.
#pragma once

#include <cstdint>
#include <string>

#include <fmt/format.h>

namespace tarvik::board::gdb {

enum class ErrorReply : std::uint8_t {
  Malformed = 0x01,           // the packet could not be read as its command
  TooLong = 0x02,             // a packet or a length beyond what we accept
  NoSuchRegister = 0x03,      // or the register refused the value
  MemoryInaccessible = 0x04,  // nothing mapped there, or not writable
  BreakpointRefused = 0x05,
  NoSuchDocument = 0x06,  // a qXfer annex other than target.xml
  NoSuchThread = 0x07,
  RunIsOver = 0x08,  // a resume after the run ended
};

[[nodiscard]] inline std::string errorReply(ErrorReply error) {
  return fmt::format("E{:02x}", static_cast<std::uint8_t>(error));
}

}  // namespace tarvik::board::gdb
