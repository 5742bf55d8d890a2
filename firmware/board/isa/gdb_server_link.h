// A run of tarvik-board debugged from gdb: the loopback server, one gdb session at a time, and
// the emulated core's halt and poll callbacks between them. Everything happens on the run's one
// thread: while the core is halted its halt callback serves gdb, waiting for its packets; while
// it runs, the poll callback looks for an interrupt (Ctrl-C) without waiting.
//
// The run halts before its first instruction until a client connects and lets it go on. A
// client that goes away leaves the run halted for the next one; after a detach the run goes on
// to its end without a debugger; a kill ends the run as --for does. `monitor goto` and
// --break-at give the run a destination (run_destination.h), reported as a stop where reached.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>

#include "core_debug_target.h"
#include "debug_session.h"
#include "emulated_cortex_m3.h"
#include "loopback_server.h"
#include "run_destination.h"
#include "runner/board_console.h"
#include "runner/run.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::board::isa {

class GdbServerLink {
 public:
  // Listens on 127.0.0.1:port at once (0: a free port); throws gdb::ServerRefused naming the
  // port and why. The line saying where gdb is awaited goes to `log` whenever the run waits.
  GdbServerLink(std::uint16_t port, std::ostream& log);
  ~GdbServerLink();
  GdbServerLink(const GdbServerLink&) = delete;
  GdbServerLink& operator=(const GdbServerLink&) = delete;

  [[nodiscard]] std::uint16_t port() const { return server_.port(); }

  // Debugs the run about to start on `core`, on `board`; both outlive the run.
  void attach(EmulatedCortexM3& core, VirtualBoard& board);
  // What `monitor do` does on the board.
  void offerActions(runner::ImageEntry::ActOnBoard act);
  // Each run halts at the first instruction at or after `at` (--break-at), for gdb to find there.
  void breakAt(Nanoseconds at) { breakAt_ = at; }
  // The run is over with this exit status: a gdb still attached hears that the program exited.
  // Returns the run's status, 1 rather than 0 when a destination set was never reached (said on
  // `log` and gdb's console).
  [[nodiscard]] int finish(int status);

 private:
  // How often, in blocks of instructions, a running core looks for gdb's interrupt: often
  // enough to answer Ctrl-C at once, seldom enough to cost nothing.
  static constexpr unsigned kPollEveryBlocks = 1024;

  void halted(const HaltEvent& event);
  void poll();
  // gdb has gone, or the run ends: nothing more is sought.
  void forgetDestination();
  // Serves gdb until it asks for an action; nothing when the wait for a client was cut short.
  std::optional<gdb::Action> serveUntilAction();
  bool waitForClient();
  void endRun();
  [[nodiscard]] gdb::StopReason stopReason(const HaltEvent& event, std::optional<std::string> arrival) const;

  gdb::LoopbackServer server_;
  std::ostream& log_;
  EmulatedCortexM3* core_ = nullptr;
  VirtualBoard* board_ = nullptr;
  std::unique_ptr<runner::BoardConsole> monitor_;
  std::unique_ptr<CoreDebugTarget> target_;
  std::unique_ptr<RunDestination> destination_;
  std::optional<Nanoseconds> breakAt_;
  bool lastHalt_ = false;  // the run ends once the image leaves the halt under way
  runner::ImageEntry::ActOnBoard act_;
  std::optional<gdb::DebugSession> session_;
  std::array<std::uint8_t, 4096> buffer_{};
};

}  // namespace tarvik::board::isa
