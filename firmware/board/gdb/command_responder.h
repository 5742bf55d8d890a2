// The answers to gdb's commands while the target is halted: registers, memory, breakpoints and
// watchpoints through the target, the target description, threads, monitor commands, and the
// stop replies. Bytes, acknowledgements and the running target are the session's; this part
// only turns one command into its reply and, for the commands only the target's owner can
// carry out, an action.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "debug_target.h"
#include "remote_commands.h"
#include "session_actions.h"
#include "stop_reason.h"

namespace tarvik::board::gdb {

struct Answer {
  std::optional<std::string> reply;  // nothing for a resume (the stop reply answers it) and for k
  std::optional<Action> action;
  bool stopAcknowledging = false;  // after this reply, for QStartNoAckMode
};

// The reply to qSupported.
[[nodiscard]] std::string supportedFeatures();

class CommandResponder {
 public:
  explicit CommandResponder(DebugTarget& target) : target_(target) {}

  [[nodiscard]] Answer answer(const Command& command);

  // The packets that report a stop, console output first; the stop is also what `?` tells from
  // now on.
  [[nodiscard]] std::vector<std::string> stopped(const StopReason& reason);

 private:
  struct Visitor;

  DebugTarget& target_;
  StopReason lastStop_ = stop::Trapped{};  // the target starts halted before its first instruction
};

}  // namespace tarvik::board::gdb
