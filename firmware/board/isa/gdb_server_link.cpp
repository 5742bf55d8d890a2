/*
 * Connects the emulated core to a gdb session over the loopback server, all on the run's own
 * thread. attach builds the monitor console, the run destination and the debug target, and
 * installs the halt and poll callbacks. On each halt, halted reports the stop to a running session
 * and then serves packets through serveUntilAction until gdb resumes, steps, kills or detaches.
 * While the core runs, poll reads without waiting and requests a halt on an interrupt or a lost
 * connection. finish tells a gdb still connected that the program exited, then closes the
 * connection.
 */
#include "gdb_server_link.h"

#include <fmt/format.h>

#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "stop_reason.h"

namespace tarvik::board::isa {
namespace {

// Write and Read map directly; Access, and any value outside the enum, falls out of the switch to
// AccessWatch.
gdb::BreakKind watchKind(WatchKind kind) {
  switch (kind) {
    case WatchKind::Write: return gdb::BreakKind::WriteWatch;
    case WatchKind::Read: return gdb::BreakKind::ReadWatch;
    case WatchKind::Access: break;
  }
  return gdb::BreakKind::AccessWatch;
}

// What a Unix program would have got for the fault: an instruction the core cannot run is an
// illegal instruction, every other fault of the image a bad access.
gdb::stop::FaultSignal faultSignal(const Fault& fault) {
  // Only the prefix of the fault's kind text decides: "undefined instruction…" gives
  // IllegalInstruction, anything else Segmentation.
  return std::string_view(fault.kind).starts_with("undefined instruction") ? gdb::stop::FaultSignal::IllegalInstruction
                                                                           : gdb::stop::FaultSignal::Segmentation;
}

}  // namespace

GdbServerLink::GdbServerLink(std::uint16_t port, std::ostream& log) : server_(port), log_(log) {}

GdbServerLink::~GdbServerLink() = default;

void GdbServerLink::attach(EmulatedCortexM3& core, VirtualBoard& board) {
  core_ = &core;
  board_ = &board;
  // A session from an earlier run is dropped, so the first halt of this run waits for, or reuses,
  // a connection with a fresh session.
  session_.reset();
  monitor_ = std::make_unique<runner::BoardConsole>(
      board, "monitor", [&core] { return fmt::format("icount {}, {} cycles", core.instructions(), core.cycles()); });
  monitor_->offerActions(act_);
  destination_ = std::make_unique<RunDestination>(core, board);
  // The goto lambda reads destination_ and lastHalt_ when the command runs, not when it is
  // offered, so it sees the halt under way.
  monitor_->offerCommand({.usage = "goto icount N|TIME",
                          .what = "run on to an instruction count or an instant (1.5s), halting there",
                          .run = [this](std::string_view where) { return destination_->goTo(where, lastHalt_); }});
  // A --break-at instant already passed on the board's clock is not set.
  if (breakAt_ && *breakAt_ > board.now()) {
    destination_->breakAt(*breakAt_);
  }
  target_ = std::make_unique<CoreDebugTarget>(core, *monitor_);
  // Halting at reset makes the first halt come before the first instruction, which is where a
  // client is first awaited.
  core.setHaltAtReset(true);
  core.onHalt([this](const HaltEvent& event) { halted(event); });
  core.onPoll([this] { poll(); }, kPollEveryBlocks);
}

void GdbServerLink::offerActions(runner::ImageEntry::ActOnBoard act) {
  act_ = std::move(act);
  // Before attach there is no monitor; act_ is kept and handed over when attach creates one.
  if (monitor_) {
    monitor_->offerActions(act_);
  }
}

int GdbServerLink::finish(int status) {
  const std::optional<std::string> unreached = destination_ ? destination_->unreached() : std::nullopt;
  // A set destination never reached turns a clean status into a failure but keeps an existing one:
  // 0 becomes 1, 3 stays 3.
  if (unreached) {
    log_ << fmt::format("tarvik-board: {}\n", *unreached) << std::flush;
    status = status == 0 ? 1 : status;
  }
  if (session_ && session_->running() && server_.connected()) {
    // gdb sends nothing after the program exited: whatever the session answers is its last word.
    static_cast<void>(
        session_->reportStop(gdb::stop::Exited{static_cast<std::uint8_t>(status), unreached.value_or("")}));
  }
  session_.reset();
  server_.disconnect();
  return status;
}

void GdbServerLink::forgetDestination() {
  if (destination_) {
    destination_->forget();
  }
}

void GdbServerLink::halted(const HaltEvent& event) {
  // After a fault or a failure the run ends whatever gdb asks: there is no next instruction.
  const bool runEnds = event.reason == HaltReason::Fault || event.reason == HaltReason::Failure;
  // Read by `monitor goto` while this halt is being served.
  lastHalt_ = runEnds;
  // Asked on every halt, even with no session, so the destination learns of each halt.
  std::optional<std::string> arrival = destination_->reached(event);
  std::optional<gdb::Action> action;
  // With no running, connected session, no stop is reported and the loop below goes straight to
  // serving packets.
  if (session_ && session_->running() && server_.connected()) {
    action = session_->reportStop(stopReason(event, std::move(arrival)));
  }
  for (;;) {
    if (!action) {
      action = serveUntilAction();
      // No action means the wait for a client was cut short, so the run ends.
      if (!action) {
        endRun();
        return;
      }
    }
    if (const auto* resume = std::get_if<gdb::Resume>(&*action)) {
      // A step runs its one instruction here, inside the halt callback; a continue just returns
      // and lets the core go on.
      if (resume->mode == gdb::ResumeMode::Step && !runEnds) {
        core_->step();
      }
      board_->observers.stoodStill(board_->now());
      return;
    }
    if (std::holds_alternative<gdb::Kill>(*action)) {
      session_.reset();
      server_.disconnect();
      endRun();
      return;
    }
    if (std::holds_alternative<gdb::Detach>(*action)) {
      session_.reset();
      server_.disconnect();
      forgetDestination();
      // Clearing the halt callback means later halts no longer come here, so the run goes on to
      // its end without gdb.
      core_->onHalt({});
      board_->observers.stoodStill(board_->now());
      return;
    }
    // An interrupt is only handed back while the core runs; halted, there is nothing to do.
    action.reset();
  }
}

std::optional<gdb::Action> GdbServerLink::serveUntilAction() {
  for (;;) {
    // A missing session or a lost connection leads to waiting for a client, then a new session
    // whose output goes through the server.
    if (!session_ || !server_.connected()) {
      session_.reset();
      if (!waitForClient()) {
        return std::nullopt;
      }
      session_.emplace(*target_, [this](std::string_view bytes) { server_.send(bytes); });
    }
    const std::size_t count = server_.receive(buffer_, gdb::LoopbackServer::Wait::ForBytes);
    // A receive that returns no bytes is retried; the connection check above catches a client that
    // left.
    if (count == 0) {
      continue;
    }
    if (auto action = session_->receive(std::span(buffer_).first(count))) {
      return action;
    }
  }
}

bool GdbServerLink::waitForClient() {
  log_ << fmt::format("tarvik-board: waiting for gdb on 127.0.0.1:{}\n", server_.port()) << std::flush;
  return server_.waitForClient();
}

void GdbServerLink::poll() {
  if (!session_ || !session_->running()) {
    return;
  }
  const std::size_t count = server_.receive(buffer_, gdb::LoopbackServer::Wait::No);
  if (!server_.connected()) {
    // Halted where it is, for the next client.
    core_->requestHalt();
    return;
  }
  const auto action = session_->receive(std::span(buffer_).first(count));
  if (action && std::holds_alternative<gdb::Interrupt>(*action)) {
    core_->requestHalt();
  }
}

// The destination is forgotten and the halt callback cleared before the stop is requested, so no
// further halt reaches the session.
void GdbServerLink::endRun() {
  forgetDestination();
  core_->onHalt({});
  board_->context().requestStop();
  core_->stop();
}

gdb::StopReason GdbServerLink::stopReason(const HaltEvent& event, std::optional<std::string> arrival) const {
  switch (event.reason) {
    case HaltReason::Destination:
      if (arrival) {
        return gdb::stop::Arrived{std::move(*arrival)};
      }
      // A destination halt with no arrival text is reported as a plain trap.
      return gdb::stop::Trapped{};
    case HaltReason::Reset:
    case HaltReason::Step: return gdb::stop::Trapped{};
    case HaltReason::Breakpoint: return gdb::stop::BreakpointHit{target_->breakpointKindAt(event.pc)};
    case HaltReason::Watchpoint:
      if (event.watch) {
        return gdb::stop::WatchpointHit{watchKind(event.watch->kind), event.watch->address};
      }
      return gdb::stop::Trapped{};
    case HaltReason::Request: return gdb::stop::Interrupted{};
    case HaltReason::Fault:
      if (event.fault != nullptr) {
        return gdb::stop::Faulted{faultSignal(*event.fault), event.fault->describe()};
      }
      return gdb::stop::Faulted{};
    case HaltReason::Failure: return gdb::stop::Aborted{std::string(event.failure)};
  }
  // Reached only for a reason outside the enum.
  return gdb::stop::Trapped{};
}

}  // namespace tarvik::board::isa
