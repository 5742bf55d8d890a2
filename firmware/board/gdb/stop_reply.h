// The packets that tell gdb why the target stopped: T with the signal, the reason's details, the
// thread and the registers gdb needs first (sp and pc, so that it can show where without asking);
// W for the end of the run.
#pragma once

#include <optional>
#include <string>

#include "debug_target.h"
#include "stop_reason.h"

namespace tarvik::board::gdb {

// The stop reply's payload: "T05swbreak:;thread:1;0d:f0ff0020;0f:34010000;", "W01", ...
[[nodiscard]] std::string stopReply(const StopReason& reason, DebugTarget& target);

// The console output ("O" packet payload) that goes before the stop reply: a fault's, a failure's,
// where an arrival is, what an end left undone.
[[nodiscard]] std::optional<std::string> stopConsoleOutput(const StopReason& reason);

}  // namespace tarvik::board::gdb
