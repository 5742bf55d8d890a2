// The turns of a live run.
#include "live_session.h"

#include <cmath>
#include <fmt/format.h>
#include <utility>

#include "host_clock.h"
#include "recorders/trace_line.h"
#include "uart/serial_timing.h"

namespace tarvik::board::live {
namespace {

// The virtual time of one turn: a turn's worth of host time at the asked pace, and never nothing.
Nanoseconds turnLength(double factor) {
  // Factor 20 gives 20 ms of virtual time per 1 ms turn; factor 0.0005 would give 500 ns, raised
  // to 1 µs so the turn event always moves the clock forward.
  return std::max<Nanoseconds>(kMicrosecond, std::llround(static_cast<double>(LiveSession::kTurn) * factor));
}

// Enough bytes on their way into the receiver to keep the line busy for two turns.
std::size_t arrivingAhead(Nanoseconds turn) {
  const Nanoseconds byteTime = uartBitEdge(0, kUartBitsPerFrame);
  // Twice the turn divided by one frame's time, rounded down, plus four, so that even a turn
  // shorter than a frame keeps some bytes queued.
  return static_cast<std::size_t>(2 * turn / byteTime) + 4;
}

std::string formatSeconds(Nanoseconds duration) {
  return fmt::format("{:.3f} s", static_cast<double>(duration) / static_cast<double>(kSecond));
}

}  // namespace

// turnLength_ and pacer_ read options_ after it was moved in, which holds only because options_ is
// declared before them; the turn event is registered here but first scheduled in begin().
LiveSession::LiveSession(VirtualBoard& board, LiveOptions options, std::ostream& err)
    : board_(board),
      options_(std::move(options)),
      turnLength_(turnLength(options_.factor)),
      turnEvent_(board.scheduler.addEvent("live run", [this] { turn(); })),
      pacer_(options_.factor),
      err_(err) {
  if (options_.pty) {
    pty_ = std::make_unique<PtyLink>(*options_.pty);
    port_ = std::make_unique<PtySerialPort>(*pty_, board_.uart.model, arrivingAhead(turnLength_));
    // The port listens to the board from construction, before begin() attaches the session itself.
    board_.observers.attach(port_.get());
  }
}

LiveSession::~LiveSession() {
  // What end() does when an error cut the run short; the board outlives the session.
  view_.reset();
  if (port_) {
    board_.observers.detach(port_.get());
  }
  if (begun_) {
    board_.observers.detach(this);
  }
  board_.scheduler.cancel(turnEvent_);
}

void LiveSession::begin(BoardView::ApplyLine apply) {
  // Signals are caught before the view takes the terminal, and both are dropped again in end().
  signals_ = std::make_unique<StopSignals>();
  if (options_.view) {
    view_ = std::make_unique<BoardView>(board_, std::move(apply));
  }
  pacer_.start(board_.now(), hostNow());
  // The first turn is due at the present instant, so keys and drawing start at once.
  board_.scheduler.schedule(turnEvent_, board_.now());
  board_.observers.attach(this);
  begun_ = true;
}

void LiveSession::stoodStill(Nanoseconds at) {
  pacer_.start(at, hostNow());
  paceMeter_ = PaceMeter{};
}

void LiveSession::turn() {
  const Nanoseconds now = board_.now();
  Nanoseconds host = hostNow();
  // An early turn sleeps to its due instant; only a turn that is not early is checked for
  // lateness, and a late one beyond the tolerance moves the pacer's origin to here.
  const Nanoseconds due = pacer_.hostDueAt(now);
  if (host < due) {
    sleepUntil(due);
    host = hostNow();
  } else if (const auto late = pacer_.reached(now, host)) {
    lastLateAt_ = host;
    // The behind message is said once per run; later lateness only refreshes lastLateAt_.
    if (!saidBehind_) {
      saidBehind_ = true;
      say(
          fmt::format("the run cannot keep up with {:g} times real time: it was {} behind at {} of virtual "
                      "time, and goes on at the pace it can",
                      options_.factor, formatSeconds(*late), formatTraceTime(now)));
    }
  }
  // Checked after the sleep, since a signal cuts the sleep short; the turn is not rescheduled, so
  // nothing more runs.
  if (StopSignals::received() != 0) {
    quit_ = true;
    stoppedBy_ = StopSignals::describe(StopSignals::received());
    board_.context().requestStop();
    return;
  }
  paceMeter_.sample(now, host);
  if (port_) {
    port_->pump();
  }
  if (view_) {
    if (!view_->handleKeys()) {
      quit_ = true;
      stoppedBy_ = "the quit key (q)";
      board_.context().requestStop();
      return;
    }
    // Redraws are spaced by host time, at most one per kRedraw; the first turn always draws.
    if (!lastDraw_ || host - *lastDraw_ >= kRedraw) {
      view_->draw(status());
      lastDraw_ = host;
    }
  }
  // The next turn is placed in virtual time; the pacer turns that into host time on arrival.
  board_.scheduler.schedule(turnEvent_, now + turnLength_);
}

LiveStatus LiveSession::status() const {
  LiveStatus status;
  status.now = board_.now();
  status.askedFactor = options_.factor;
  status.pace = paceMeter_.pace();
  // The status stays behind for one PaceMeter window of host time after the last late turn.
  status.behind = lastLateAt_ && hostNow() - *lastLateAt_ < PaceMeter::kWindow;
  if (pty_) {
    status.ptyPath = options_.pty->string();
    status.ptyBytesDropped = pty_->dropped();
  }
  status.message = latestMessage_;
  return status;
}

void LiveSession::say(std::string message) {
  if (view_) {
    // Only the latest message shows on the Run line, but all are kept to be written after the
    // terminal is restored.
    latestMessage_ = message;
    heldMessages_.push_back(std::move(message));
  } else {
    err_ << message << '\n';
  }
}

void LiveSession::end(const RunEnding& ending) {
  board_.scheduler.cancel(turnEvent_);
  // Clearing begun_ keeps the destructor from detaching a second time.
  if (std::exchange(begun_, false)) {
    board_.observers.detach(this);
  }
  if (port_) {
    // One last pump sends what the board wrote before the port stops listening.
    port_->pump();
    board_.observers.detach(port_.get());
  }
  // The terminal given back before the messages are written on it.
  if (view_) {
    // A stop by the session itself, key or signal, wins over the cause the runner gives.
    view_->leave(stoppedBy_.empty() ? ending.cause : stoppedBy_, ending.timeToldElsewhere);
  }
  view_.reset();
  signals_.reset();
  for (const std::string& message : heldMessages_) {
    err_ << message << '\n';
  }
  heldMessages_.clear();
  // Reported after the held messages, since the count is read from pty_ before it is reset.
  if (pty_ && pty_->dropped() > 0) {
    err_ << fmt::format("--pty: {} bytes that the image sent were dropped: no program read them\n", pty_->dropped());
  }
  port_.reset();
  pty_.reset();
}

}  // namespace tarvik::board::live
