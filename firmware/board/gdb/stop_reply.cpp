// Stop replies.
#include "stop_reply.h"

#include <fmt/format.h>

#include "hex_digits.h"
#include "protocol_limits.h"
#include "target_description.h"
#include "visit_overloads.h"

namespace tarvik::board::gdb {
namespace {

// The signal numbers of gdb's remote protocol.
constexpr std::uint8_t kSigInt = 2;
constexpr std::uint8_t kSigTrap = 5;
constexpr std::uint8_t kSigAbrt = 6;

// The key for a watchpoint stop; WriteWatch, and any kind not named here, falls to the default
// "watch".
std::string_view watchName(BreakKind kind) {
  switch (kind) {
    case BreakKind::ReadWatch: return "rwatch";
    case BreakKind::AccessWatch: return "awatch";
    default: return "watch";
  }
}

// The shared tail of every T reply; kThreadId 1 gives "thread:1;".
std::string threadAndRegisters(DebugTarget& target) {
  std::string text = fmt::format("thread:{:x};", kThreadId);
  // sp (13) goes first, then pc (15); each is keyed by its number as two hex digits, so sp is
  // "0d:". A register that readRegister cannot give is left out, and the reply still goes.
  for (const unsigned number : {kSpRegister, kPcRegister}) {
    if (const std::optional<std::uint32_t> value = target.readRegister(number)) {
      text += fmt::format("{:02x}:{};", number, registerHex(*value));
    }
  }
  return text;
}

}  // namespace

// Every stop except Exited becomes a T reply: the signal as two hex digits, then any reason keys,
// then the thread and registers. Exited becomes a W reply with only the status.
std::string stopReply(const StopReason& reason, DebugTarget& target) {
  return std::visit(
      Overloaded{
          [&](const stop::Trapped&) { return fmt::format("T{:02x}{}", kSigTrap, threadAndRegisters(target)); },
          [&](const stop::BreakpointHit& hit) {
            // A breakpoint key has an empty value, hence the bare colon:
            // "T05swbreak:;thread:1;...".
            return fmt::format("T{:02x}{}:;{}", kSigTrap, hit.kind == BreakKind::Hardware ? "hwbreak" : "swbreak",
                               threadAndRegisters(target));
          },
          [&](const stop::WatchpointHit& hit) {
            // The accessed data address is written in unpadded lowercase hex, so 0x20000010 gives
            // "watch:20000010;".
            return fmt::format("T{:02x}{}:{:x};{}", kSigTrap, watchName(hit.kind), hit.address,
                               threadAndRegisters(target));
          },
          [&](const stop::Interrupted&) { return fmt::format("T{:02x}{}", kSigInt, threadAndRegisters(target)); },
          [&](const stop::Faulted& fault) {
            // The enum's value is the signal number itself: Segmentation gives "T0b" and
            // IllegalInstruction gives "T04".
            return fmt::format("T{:02x}{}", static_cast<std::uint8_t>(fault.signal), threadAndRegisters(target));
          },
          [&](const stop::Aborted&) { return fmt::format("T{:02x}{}", kSigAbrt, threadAndRegisters(target)); },
          [&](const stop::Arrived&) { return fmt::format("T{:02x}{}", kSigTrap, threadAndRegisters(target)); },
          [&](const stop::Exited& exit) { return fmt::format("W{:02x}", exit.status); },
      },
      reason);
}

// Faulted, Aborted and Arrived always produce output, even with an empty message. Exited produces
// output only when its message is non-empty. Trapped, BreakpointHit, WatchpointHit and Interrupted
// never do.
std::optional<std::string> stopConsoleOutput(const StopReason& reason) {
  const std::string* message = nullptr;
  if (const auto* fault = std::get_if<stop::Faulted>(&reason)) {
    message = &fault->message;
  } else if (const auto* abort = std::get_if<stop::Aborted>(&reason)) {
    message = &abort->message;
  } else if (const auto* arrival = std::get_if<stop::Arrived>(&reason)) {
    message = &arrival->message;
  } else if (const auto* exit = std::get_if<stop::Exited>(&reason); exit != nullptr && !exit->message.empty()) {
    message = &exit->message;
  }
  if (message == nullptr) {
    return std::nullopt;
  }
  // Appended rather than "O" + text: GCC 12 at -O3 warns falsely (-Wrestrict) on the latter.
  std::string output("O");
  // The message is hex-encoded with a trailing newline, so gdb's console ends its line.
  output += toHex(*message + "\n");
  return output;
}

}  // namespace tarvik::board::gdb
