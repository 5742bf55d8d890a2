// A live run: virtual time paced against the host's monotonic clock, the UART on a
// pseudo-terminal, the board drawn in the terminal, and a stop asked by a key or a signal.
//
// The session is an agent on the board's clock: a periodic event, about a millisecond of host
// time apart, where it waits for the host's clock to catch up, moves bytes between the terminal
// and the UART, reads keys and redraws. Nothing of this exists in a batch run, which reads no
// host clock and stays deterministic.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "board_view.h"
#include "live_status.h"
#include "pacer.h"
#include "pty_link.h"
#include "pty_serial_port.h"
#include "stop_signals.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::board::live {

struct LiveOptions {
  double factor = 1.0;
  std::optional<std::filesystem::path> pty;
  bool view = false;
};

// How the run ended, as the runner knows it, for the summary that the view leaves behind.
struct RunEnding {
  // What ended the run ("--for 10s", "the scenario's end"), unless the session stopped it itself:
  // its quit key, a stop signal.
  std::string cause;
  // Whether the runner tells the virtual time at the end itself (a scenario's summary line).
  bool timeToldElsewhere = false;
};

class LiveSession final : public BoardObserver {
 public:
  // Host time between two turns of the session.
  static constexpr Nanoseconds kTurn = kMillisecond;
  // Host time between two redraws of the view.
  static constexpr Nanoseconds kRedraw = 40 * kMillisecond;

  // Makes the pseudo-terminal (PtyRefused when it cannot be made where asked). Nothing runs yet.
  // The session's messages go to `err`, held back while the view has the terminal.
  LiveSession(VirtualBoard& board, LiveOptions options, std::ostream& err);
  // Gives the terminal back and removes the link, if end() did not.
  ~LiveSession() override;
  LiveSession(const LiveSession&) = delete;
  LiveSession& operator=(const LiveSession&) = delete;

  // Takes over the terminal for the view, catches the stop signals and starts the pace at the
  // board's present instant. `apply` acts on the view's keys.
  void begin(BoardView::ApplyLine apply);
  // Ends the session: the bytes sent go out, the terminal is given back with the view's summary
  // on it, the link removed, and the messages held while the view had the terminal are written,
  // with what is left to say.
  void end(const RunEnding& ending = {});

  // A debugger held the board: the pace starts again from here, as if the run had just begun.
  void stoodStill(Nanoseconds at) override;

  // A message for whoever runs the board: written on the session's stream at once, or, while
  // the view has the terminal, shown on its Run line and written when the terminal is given back.
  void say(std::string message);

  // Whether the run was quit (a key of the view, a stop signal) rather than ended by its own means.
  [[nodiscard]] bool quit() const { return quit_; }

 private:
  void turn();
  [[nodiscard]] LiveStatus status() const;

  VirtualBoard& board_;
  LiveOptions options_;
  Nanoseconds turnLength_;
  Scheduler::Slot turnEvent_;
  Pacer pacer_;
  PaceMeter paceMeter_;
  bool begun_ = false;  // and listening to the board
  bool saidBehind_ = false;
  bool quit_ = false;
  // What stopped the run when the session did, for the view's summary.
  std::string stoppedBy_;
  std::optional<Nanoseconds> lastLateAt_;
  std::optional<Nanoseconds> lastDraw_;
  std::unique_ptr<PtyLink> pty_;
  std::unique_ptr<PtySerialPort> port_;
  std::unique_ptr<StopSignals> signals_;
  std::unique_ptr<BoardView> view_;
  std::string latestMessage_;
  // Messages written while the view had the terminal, to be written when it is given back.
  std::vector<std::string> heldMessages_;
  std::ostream& err_;
};

}  // namespace tarvik::board::live
