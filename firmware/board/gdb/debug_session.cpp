// The protocol's state machine.
#include "debug_session.h"

#include <stdexcept>

#include <fmt/format.h>

#include "command_parser.h"
#include "error_replies.h"
#include "protocol_limits.h"
#include "visit_overloads.h"

namespace tarvik::board::gdb {

DebugSession::DebugSession(DebugTarget& target, PacketWriter::Send send)
    : responder_(target), writer_(std::move(send)) {}

// Reinterprets the characters as bytes over the same storage, without copying, and forwards to the
// span overload.
std::optional<Action> DebugSession::receive(std::string_view bytes) {
  return receive(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// If an interrupt arrived in the same call whose packet returned Resume, it could not be returned
// then, because that call already had an action. It is handed back here, at the start of the next
// call, even one with no bytes.
std::optional<Action> DebugSession::receive(std::span<const std::uint8_t> bytes) {
  std::optional<Action> action;
  if (state_ == State::Running && interruptPending_) {
    interruptPending_ = false;
    action = Interrupt{};
  }
  for (const std::uint8_t byte : bytes) {
    // After Kill or Detach, take() has set Ended, and the rest of the bytes are left unread.
    if (state_ == State::Ended) {
      break;
    }
    std::optional<ReaderEvent> event = reader_.push(byte);
    if (!event) {
      continue;
    }
    // While halted, an action is set only by a packet, and that packet moves the state to Running
    // or Ended. So this assignment never overwrites an earlier action in the same call.
    if (state_ == State::Halted) {
      action = handleWhileHalted(std::move(*event));
      continue;
    }
    handleWhileRunning(std::move(*event));
    // The interrupt is returned only if this call has no action yet. Otherwise it stays pending
    // for the next call, as at the top.
    if (interruptPending_ && !action) {
      interruptPending_ = false;
      action = Interrupt{};
    }
  }
  return action;
}

std::optional<Action> DebugSession::reportStop(const StopReason& reason) {
  if (state_ != State::Running) {
    throw std::logic_error("a stop was reported for a target that was not running");
  }
  state_ = State::Halted;
  // The stop answers any interrupt not yet handed back, so that interrupt is dropped.
  interruptPending_ = false;
  for (const std::string& packet : responder_.stopped(reason)) {
    writer_.sendPacket(packet);
  }
  // Packets queued during the run are answered after the stop reply. One of them may resume the
  // target again, and that action is returned.
  return answerWaitingPackets();
}

std::optional<Action> DebugSession::handleWhileHalted(ReaderEvent event) {
  return std::visit(Overloaded{
                        [&](PacketReceived& packet) {
                          // The packet is acknowledged before it is answered, so the
                          // acknowledgement goes out ahead of the reply.
                          writer_.acknowledge(true);
                          return answerPacket(packet.payload);
                        },
                        [&](const OversizedPacket& packet) {
                          writer_.acknowledge(true);
                          refuseOversized(packet);
                          return std::optional<Action>();
                        },
                        [&](const CorruptPacket&) {
                          // Without acknowledgements there is no way to ask for it again: it is
                          // dropped rather than acted on with whatever it carried.
                          writer_.acknowledge(false);
                          return std::optional<Action>();
                        },
                        [&](const AckReceived&) {
                          writer_.acknowledged();
                          return std::optional<Action>();
                        },
                        [&](const NackReceived&) {
                          writer_.rejected();
                          return std::optional<Action>();
                        },
                        [&](const InterruptReceived&) { return std::optional<Action>(); },
                    },
                    event);
}

void DebugSession::handleWhileRunning(ReaderEvent event) {
  // While running, packets are acknowledged at once but answered only after the stop. Past
  // kMostWaitingPackets they are still acknowledged, then dropped.
  if (std::holds_alternative<PacketReceived>(event) || std::holds_alternative<OversizedPacket>(event)) {
    writer_.acknowledge(true);
    if (waiting_.size() < kMostWaitingPackets) {
      waiting_.push_back(std::move(event));
    }
  } else if (std::holds_alternative<CorruptPacket>(event)) {
    writer_.acknowledge(false);
  } else if (std::holds_alternative<AckReceived>(event)) {
    writer_.acknowledged();
  } else if (std::holds_alternative<NackReceived>(event)) {
    writer_.rejected();
  } else if (!interruptAsked_) {
    interruptAsked_ = true;
    interruptPending_ = true;
  }
}

std::optional<Action> DebugSession::answerPacket(std::string_view payload) {
  const std::variant<Command, ParseError> parsed = parseCommand(payload);
  // A malformed packet gets only the generic error number; the full message is kept for
  // lastRefusal().
  if (const auto* error = std::get_if<ParseError>(&parsed)) {
    lastRefusal_ = error->message;
    writer_.sendPacket(errorReply(ErrorReply::Malformed));
    return std::nullopt;
  }
  const Answer answer = responder_.answer(std::get<Command>(parsed));
  if (answer.reply) {
    writer_.sendPacket(*answer.reply);
  }
  // The reply is sent before acknowledgements stop, so the OK to QStartNoAckMode still goes out
  // under acknowledgement.
  if (answer.stopAcknowledging) {
    writer_.stopAcknowledging();
  }
  return take(answer.action);
}

std::optional<Action> DebugSession::answerWaitingPackets() {
  // The loop ends at the first packet that returns an action. After a Resume the rest stay queued
  // for the next stop; after Kill or Detach the state is Ended and they are never answered.
  while (state_ == State::Halted && !waiting_.empty()) {
    ReaderEvent event = std::move(waiting_.front());
    waiting_.pop_front();
    std::optional<Action> action;
    if (auto* packet = std::get_if<PacketReceived>(&event)) {
      action = answerPacket(packet->payload);
    } else {
      // Only PacketReceived and OversizedPacket events are queued, so this get cannot fail.
      refuseOversized(std::get<OversizedPacket>(event));
    }
    if (action) {
      return action;
    }
  }
  return std::nullopt;
}

void DebugSession::refuseOversized(const OversizedPacket& packet) {
  lastRefusal_ =
      fmt::format("a packet of {} bytes, longer than the {} this server accepts", packet.length, kPacketSize);
  writer_.sendPacket(errorReply(ErrorReply::TooLong));
}

std::optional<Action> DebugSession::take(std::optional<Action> action) {
  if (!action) {
    return action;
  }
  // A Resume starts a new run, so both interrupt flags are cleared for it. Any other action from
  // the responder (Kill or Detach) ends the session.
  if (std::holds_alternative<Resume>(*action)) {
    state_ = State::Running;
    interruptAsked_ = false;
    interruptPending_ = false;
  } else {
    // The conversation is over: what waits for an acknowledgement goes before the connection closes.
    state_ = State::Ended;
    writer_.flush();
  }
  return action;
}

}  // namespace tarvik::board::gdb
