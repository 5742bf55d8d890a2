// Answering commands against the target.
#include "command_responder.h"

#include <algorithm>

#include <fmt/format.h>

#include "binary_escapes.h"
#include "error_replies.h"
#include "hex_digits.h"
#include "protocol_limits.h"
#include "stop_reply.h"
#include "target_description.h"

namespace tarvik::board::gdb {
namespace {

Answer reply(std::string text) { return {std::move(text), std::nullopt, false}; }
Answer error(ErrorReply code) { return reply(errorReply(code)); }
Answer okOr(bool done, ErrorReply code) { return done ? reply("OK") : error(code); }

// Whether [address, address + length) stays below 4 GiB, so that no range wraps to address 0.
bool inAddressSpace(std::uint32_t address, std::size_t length) {
  return std::uint64_t{address} + length <= std::uint64_t{1} << 32;
}

// The longest readable start of `out` (a read that reaches unmapped memory returns what comes
// before it, as the protocol allows). A shorter read from the same address succeeds whenever a
// longer one does, so a bisection finds the end in a few reads.
std::size_t readLongestPrefix(DebugTarget& target, std::uint32_t address, std::span<std::uint8_t> out) {
  if (target.readMemory(address, out)) {
    return out.size();
  }
  std::size_t readable = 0;
  std::size_t unreadable = out.size();
  while (unreadable - readable > 1) {
    const std::size_t middle = readable + (unreadable - readable) / 2;
    if (target.readMemory(address, out.first(middle))) {
      readable = middle;
    } else {
      unreadable = middle;
    }
  }
  return readable > 0 && target.readMemory(address, out.first(readable)) ? readable : 0;
}

bool isOurThread(ThreadId thread) { return thread == kAllThreads || thread == kAnyThread || thread == kThreadId; }

}  // namespace

std::string supportedFeatures() {
  return fmt::format(
      "PacketSize={:x};qXfer:features:read+;QStartNoAckMode+;vContSupported+;swbreak+;hwbreak+;"
      "ReverseContinue-;ReverseStep-",
      kPacketSize);
}

struct CommandResponder::Visitor {
  CommandResponder& self;

  Answer operator()(const command::QueryHaltReason&) const { return reply(stopReply(self.lastStop_, self.target_)); }

  Answer operator()(const command::ReadRegisters&) const {
    std::string values;
    for (unsigned number = 0; number < kRegisterCount; ++number) {
      const std::optional<std::uint32_t> value = self.target_.readRegister(number);
      values += value ? registerHex(*value) : "xxxxxxxx";  // the protocol's "unavailable"
    }
    return reply(std::move(values));
  }

  Answer operator()(const command::WriteRegisters& write) const {
    if (write.values.size() > kRegisterCount) {
      return error(ErrorReply::NoSuchRegister);
    }
    for (unsigned number = 0; number < write.values.size(); ++number) {
      if (!self.target_.writeRegister(number, write.values[number])) {
        return error(ErrorReply::NoSuchRegister);
      }
    }
    return reply("OK");
  }

  Answer operator()(const command::ReadRegister& read) const {
    const std::optional<std::uint32_t> value = self.target_.readRegister(read.number);
    return value ? reply(registerHex(*value)) : error(ErrorReply::NoSuchRegister);
  }

  Answer operator()(const command::WriteRegister& write) const {
    return okOr(self.target_.writeRegister(write.number, write.value), ErrorReply::NoSuchRegister);
  }

  Answer operator()(const command::ReadMemory& read) const {
    if (read.length > kLongestMemoryRead) {
      return error(ErrorReply::TooLong);
    }
    if (!inAddressSpace(read.address, read.length)) {
      return error(ErrorReply::MemoryInaccessible);
    }
    std::vector<std::uint8_t> bytes(read.length);
    const std::size_t readable = readLongestPrefix(self.target_, read.address, bytes);
    if (readable == 0 && read.length > 0) {
      return error(ErrorReply::MemoryInaccessible);
    }
    return reply(toHex(std::span(bytes).first(readable)));
  }

  Answer operator()(const command::WriteMemory& write) const {
    if (write.bytes.empty()) {
      return reply("OK");  // gdb's probe for X: a write of nothing, anywhere, succeeds
    }
    if (!inAddressSpace(write.address, write.bytes.size())) {
      return error(ErrorReply::MemoryInaccessible);
    }
    return okOr(self.target_.writeMemory(write.address, write.bytes), ErrorReply::MemoryInaccessible);
  }

  Answer operator()(const command::InsertBreakpoint& insert) const {
    return okOr(self.target_.insertBreakpoint(insert.kind, insert.address, insert.length),
                ErrorReply::BreakpointRefused);
  }

  Answer operator()(const command::RemoveBreakpoint& remove) const {
    return okOr(self.target_.removeBreakpoint(remove.kind, remove.address, remove.length),
                ErrorReply::BreakpointRefused);
  }

  Answer operator()(const command::Resume& resume) const {
    if (std::holds_alternative<stop::Exited>(self.lastStop_)) {
      return error(ErrorReply::RunIsOver);
    }
    if (resume.address && !self.target_.writeRegister(kPcRegister, *resume.address)) {
      return error(ErrorReply::NoSuchRegister);
    }
    return {std::nullopt, Resume{resume.mode}, false};
  }

  Answer operator()(const command::ResumeThreads& resume) const {
    const std::optional<ResumeMode> mode = resume.modeFor(kThreadId);
    if (!mode) {
      return error(ErrorReply::NoSuchThread);
    }
    return (*this)(command::Resume{*mode, std::nullopt});
  }

  // gdb will not use vCont unless C is among the actions; the signal is dropped.
  Answer operator()(const command::QueryResumeActions&) const { return reply("vCont;c;C;s;S"); }

  // Reverse execution is not there yet: the empty reply says so.
  Answer operator()(const command::ReverseResume&) const { return reply(""); }

  Answer operator()(const command::Kill&) const { return {std::nullopt, Kill{}, false}; }

  Answer operator()(const command::Detach&) const { return {"OK", Detach{}, false}; }

  Answer operator()(const command::QuerySupported&) const { return reply(supportedFeatures()); }

  // "m" and a piece of the document, or "l" and its last piece.
  Answer operator()(const command::ReadFeatures& read) const {
    if (read.annex != kTargetDescriptionAnnex) {
      return error(ErrorReply::NoSuchDocument);
    }
    const std::string& xml = targetDescriptionXml();
    const std::size_t start = std::min<std::size_t>(read.offset, xml.size());
    const std::size_t length = std::min<std::size_t>({read.length, xml.size() - start, kPacketSize - 1});
    const bool last = start + length == xml.size();
    // Appended rather than "l" + text: GCC 12 at -O3 warns falsely (-Wrestrict) on the latter.
    std::string piece(last ? "l" : "m");
    piece += escapeBinary(std::string_view(xml).substr(start, length));
    return reply(piece);
  }

  // The output as one hex reply, or OK for none.
  Answer operator()(const command::Monitor& monitor) const {
    const std::string output = self.target_.monitor(monitor.command);
    return reply(output.empty() ? "OK" : toHex(output));
  }

  // Attached to a target that was there before gdb: when gdb quits, it detaches rather than kills.
  Answer operator()(const command::QueryAttached&) const { return reply("1"); }

  Answer operator()(const command::QueryCurrentThread&) const { return reply(fmt::format("QC{:x}", kThreadId)); }

  Answer operator()(const command::QueryThreadList& list) const {
    return reply(list.first ? fmt::format("m{:x}", kThreadId) : "l");
  }

  Answer operator()(const command::StartNoAckMode&) const { return {"OK", std::nullopt, true}; }

  Answer operator()(const command::SelectThread& select) const {
    return okOr(isOurThread(select.thread), ErrorReply::NoSuchThread);
  }

  Answer operator()(const command::IsThreadAlive& alive) const {
    return okOr(alive.thread == kThreadId, ErrorReply::NoSuchThread);
  }

  Answer operator()(const command::Unsupported&) const { return reply(""); }
};

Answer CommandResponder::answer(const Command& command) { return std::visit(Visitor{*this}, command); }

std::vector<std::string> CommandResponder::stopped(const StopReason& reason) {
  lastStop_ = reason;
  std::vector<std::string> packets;
  if (std::optional<std::string> console = stopConsoleOutput(reason)) {
    packets.push_back(std::move(*console));
  }
  packets.push_back(stopReply(reason, target_));
  return packets;
}

}  // namespace tarvik::board::gdb
