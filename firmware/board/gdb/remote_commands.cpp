// The resume action of one thread in a vCont packet.
#include "remote_commands.h"

namespace tarvik::board::gdb::command {

std::optional<ResumeMode> ResumeThreads::modeFor(ThreadId thread) const {
  for (const ThreadAction& action : actions) {
    if (!action.thread || *action.thread == kAllThreads || *action.thread == kAnyThread || *action.thread == thread) {
      return action.mode;
    }
  }
  return std::nullopt;
}

}  // namespace tarvik::board::gdb::command
