// What the session hands back to its caller: the things only the owner of the target can do.
#pragma once

#include <variant>

#include "remote_commands.h"

namespace tarvik::board::gdb {

// Run the target (on to the next stop, or one instruction), then report the stop.
struct Resume {
  ResumeMode mode = ResumeMode::Continue;
  bool operator==(const Resume&) const = default;
};
// gdb asks the running target to stop (its user pressed Ctrl-C): stop it, and report
// stop::Interrupted.
struct Interrupt {
  bool operator==(const Interrupt&) const = default;
};
// End the run; gdb expects no answer and closes the connection.
struct Kill {
  bool operator==(const Kill&) const = default;
};
// gdb leaves (its OK is sent): let the target run on without it, and close the connection.
struct Detach {
  bool operator==(const Detach&) const = default;
};

using Action = std::variant<Resume, Interrupt, Kill, Detach>;

}  // namespace tarvik::board::gdb
