// One gdb connection's conversation with the target: the protocol's state machine between the
// bytes of the connection and a DebugTarget. Synchronous and single-threaded: it never waits and
// never runs the target; whatever only the target's owner can do comes back as an Action.
//
// Calling sequence, from the loop that owns the emulated core and the connection:
//
//   LoopbackServer server(port);                // 127.0.0.1 only; port 0 picks a free one
//   while (server.waitForClient()) {            // the core halted before its first instruction
//     DebugSession session(target, [&](std::string_view bytes) { server.send(bytes); });
//     while (server.connected()) {
//       // Halted: gdb's bytes are answered at once, until one asks for an action.
//       std::size_t count = server.receive(buffer, LoopbackServer::Wait::ForBytes);
//       std::optional<Action> action = session.receive(std::span(buffer).first(count));
//       while (action is Resume) {
//         // Running: execute in slices (a single instruction for ResumeMode::Step). Between
//         // slices poll without waiting, and pass on what came, even nothing (an interrupt
//         // that came with the resume itself is handed back then):
//         //   count = server.receive(buffer, LoopbackServer::Wait::No);
//         //   if (session.receive(std::span(buffer).first(count)) is Interrupt) stop the core.
//         // When the core stops, say why: stop::Trapped after a step, BreakpointHit,
//         // WatchpointHit, Faulted, Aborted, Interrupted after an Interrupt, Exited at the end of the run.
//         // What gdb sent meanwhile is answered then, and may resume the core again.
//         action = session.reportStop(reason);
//       }
//       // Kill: end the run. Detach: the session has said OK; go on without gdb. Either way
//       // close the connection (server.disconnect()).
//     }
//     // A client that went away without a word (connected() turned false, even while the core
//     // ran): halt the core where it is and wait for the next, which gets a new session.
//   }
//
// receive() and reportStop() are the only calls that reach the target, so the target is always
// halted when its methods run. Acknowledgement mode and what was asked belong to one connection:
// each connection gets its own session.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "command_responder.h"
#include "debug_target.h"
#include "packet_reader.h"
#include "packet_writer.h"
#include "session_actions.h"
#include "stop_reason.h"

namespace tarvik::board::gdb {

class DebugSession {
 public:
  // `send` writes bytes to the connection.
  DebugSession(DebugTarget& target, PacketWriter::Send send);

  // Bytes from gdb, in any pieces. While halted, every packet is answered until one asks for an
  // action, which is returned; the bytes after it wait (packets until the next stop, an
  // interrupt until the next call). While running, an interrupt request is returned as
  // Interrupt, once per run. After Kill or Detach nothing more is read.
  [[nodiscard]] std::optional<Action> receive(std::span<const std::uint8_t> bytes);
  [[nodiscard]] std::optional<Action> receive(std::string_view bytes);

  // The target stopped after a Resume: gdb gets the stop reply (after a fault's message), then
  // the packets that arrived while it ran are answered, which may resume it again. Reporting a
  // stop while halted is a mistake of the caller (std::logic_error).
  [[nodiscard]] std::optional<Action> reportStop(const StopReason& reason);

  [[nodiscard]] bool running() const { return state_ == State::Running; }
  [[nodiscard]] bool acknowledging() const { return writer_.acknowledging(); }
  // Why the last packet answered with an error for its form was refused, for a log: gdb itself
  // gets only the error's number.
  [[nodiscard]] const std::string& lastRefusal() const { return lastRefusal_; }

 private:
  enum class State { Halted, Running, Ended };

  // At most this many packets wait for a running target to stop: gdb sends none in that time,
  // so more is a confused peer, whose extra packets are dropped.
  static constexpr std::size_t kMostWaitingPackets = 8;

  std::optional<Action> handleWhileHalted(ReaderEvent event);
  void handleWhileRunning(ReaderEvent event);
  std::optional<Action> answerPacket(std::string_view payload);
  std::optional<Action> answerWaitingPackets();
  void refuseOversized(const OversizedPacket& packet);
  std::optional<Action> take(std::optional<Action> action);

  CommandResponder responder_;
  PacketReader reader_;
  PacketWriter writer_;
  State state_ = State::Halted;
  std::deque<ReaderEvent> waiting_;  // packets that arrived while the target ran
  bool interruptAsked_ = false;      // in this run
  bool interruptPending_ = false;    // asked, not yet handed back
  std::string lastRefusal_;
};

}  // namespace tarvik::board::gdb
