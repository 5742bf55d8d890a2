// The packets gdb sends, as typed commands. Numbers are already read from their hex and binary
// data already unescaped; whether a value suits our target (a register number, a length) is for
// the one who answers to judge.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "debug_target.h"

namespace tarvik::board::gdb {

// A thread as packets name it: -1 is every thread, 0 any thread.
using ThreadId = std::int64_t;
inline constexpr ThreadId kAllThreads = -1;
inline constexpr ThreadId kAnyThread = 0;

enum class ResumeMode { Continue, Step };

namespace command {

struct QueryHaltReason {  // ?
  bool operator==(const QueryHaltReason&) const = default;
};
struct ReadRegisters {  // g
  bool operator==(const ReadRegisters&) const = default;
};
struct WriteRegisters {  // G: from register 0 on
  std::vector<std::uint32_t> values;
  bool operator==(const WriteRegisters&) const = default;
};
struct ReadRegister {  // p n
  std::uint32_t number = 0;
  bool operator==(const ReadRegister&) const = default;
};
struct WriteRegister {  // P n=v
  std::uint32_t number = 0;
  std::uint32_t value = 0;
  bool operator==(const WriteRegister&) const = default;
};
struct ReadMemory {  // m addr,len
  std::uint32_t address = 0;
  std::uint32_t length = 0;
  bool operator==(const ReadMemory&) const = default;
};
struct WriteMemory {  // M addr,len:hex and X addr,len:binary
  std::uint32_t address = 0;
  std::vector<std::uint8_t> bytes;
  bool operator==(const WriteMemory&) const = default;
};
struct InsertBreakpoint {  // Z type,addr,kind
  BreakKind kind = BreakKind::Software;
  std::uint32_t address = 0;
  std::uint32_t length = 0;
  bool operator==(const InsertBreakpoint&) const = default;
};
struct RemoveBreakpoint {  // z type,addr,kind
  BreakKind kind = BreakKind::Software;
  std::uint32_t address = 0;
  std::uint32_t length = 0;
  bool operator==(const RemoveBreakpoint&) const = default;
};
// c [addr], s [addr], C sig[;addr], S sig[;addr]: the signal is dropped, as our target has no
// signals to deliver.
struct Resume {
  ResumeMode mode = ResumeMode::Continue;
  std::optional<std::uint32_t> address;
  bool operator==(const Resume&) const = default;
};
// vCont;action[:thread]...: for each thread the leftmost action that names it, or names none.
struct ThreadAction {
  ResumeMode mode = ResumeMode::Continue;
  std::optional<ThreadId> thread;
  bool operator==(const ThreadAction&) const = default;
};
struct ResumeThreads {
  std::vector<ThreadAction> actions;
  // What `thread` does: nothing when no action applies to it (it stays stopped).
  [[nodiscard]] std::optional<ResumeMode> modeFor(ThreadId thread) const;
  bool operator==(const ResumeThreads&) const = default;
};
struct QueryResumeActions {  // vCont?
  bool operator==(const QueryResumeActions&) const = default;
};
struct ReverseResume {  // bc, bs
  ResumeMode mode = ResumeMode::Continue;
  bool operator==(const ReverseResume&) const = default;
};
struct Kill {  // k
  bool operator==(const Kill&) const = default;
};
struct Detach {  // D
  bool operator==(const Detach&) const = default;
};
struct QuerySupported {  // qSupported[:feature;...]: what gdb supports
  std::vector<std::string> gdbFeatures;
  bool operator==(const QuerySupported&) const = default;
};
struct ReadFeatures {  // qXfer:features:read:annex:offset,length
  std::string annex;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  bool operator==(const ReadFeatures&) const = default;
};
struct Monitor {  // qRcmd,hex
  std::string command;
  bool operator==(const Monitor&) const = default;
};
struct QueryAttached {  // qAttached
  bool operator==(const QueryAttached&) const = default;
};
struct QueryCurrentThread {  // qC
  bool operator==(const QueryCurrentThread&) const = default;
};
struct QueryThreadList {  // qfThreadInfo (first) and qsThreadInfo (rest)
  bool first = true;
  bool operator==(const QueryThreadList&) const = default;
};
struct StartNoAckMode {  // QStartNoAckMode
  bool operator==(const StartNoAckMode&) const = default;
};
struct SelectThread {  // Hg thread, Hc thread
  char operation = 'g';
  ThreadId thread = kAnyThread;
  bool operator==(const SelectThread&) const = default;
};
struct IsThreadAlive {  // T thread
  ThreadId thread = kAnyThread;
  bool operator==(const IsThreadAlive&) const = default;
};
// Everything we do not implement, answered with the empty packet as the protocol asks; `name`
// is the packet's name (vMustReplyEmpty, qTStatus, ...).
struct Unsupported {
  std::string name;
  bool operator==(const Unsupported&) const = default;
};

}  // namespace command

using Command =
    std::variant<command::QueryHaltReason, command::ReadRegisters, command::WriteRegisters, command::ReadRegister,
                 command::WriteRegister, command::ReadMemory, command::WriteMemory, command::InsertBreakpoint,
                 command::RemoveBreakpoint, command::Resume, command::ResumeThreads, command::QueryResumeActions,
                 command::ReverseResume, command::Kill, command::Detach, command::QuerySupported, command::ReadFeatures,
                 command::Monitor, command::QueryAttached, command::QueryCurrentThread, command::QueryThreadList,
                 command::StartNoAckMode, command::SelectThread, command::IsThreadAlive, command::Unsupported>;

}  // namespace tarvik::board::gdb
