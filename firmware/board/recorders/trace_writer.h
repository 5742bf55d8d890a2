// The run as a user sees it, one time-stamped line per change: settled LCD screens, pin levels,
// serial lines sent and received, data frames decoded from what was sent, I2C transfers, notes
// (faults injected, models that gave up) and what a scenario logged. A byte sent shows once:
// inside a data frame as part of its frame line, otherwise in a text line.
//
// Lines read in time order. Some are only known after the fact (a screen is printed once it has
// settled, a serial line once it ends) and carry the time at which they happened, so every line
// is held back until nothing earlier can still come; finish() releases the rest.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/board_observer.h"
#include "core/scheduler.h"
#include "frame_line_collapser.h"
#include "i2c_transfer_gatherer.h"
#include "lcd_screen.h"
#include "ordered_lines.h"
#include "sent_stream_splitter.h"
#include "serial_line_gatherer.h"

namespace tarvik::board {

class TraceWriter final : public BoardObserver {
 public:
  // A screen is printed once the LCD has had no change for this long.
  static constexpr Nanoseconds kLcdSettleTime = 2 * kMillisecond;

  TraceWriter(std::ostream& out, Scheduler& scheduler, LcdScreenSource lcd);
  ~TraceWriter() override;
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  void wireChanged(Wire wire, bool level, Nanoseconds at) override;
  void lcdChanged(Nanoseconds at) override;
  void uartSent(std::uint8_t byte, Nanoseconds at) override;
  void uartReceived(std::uint8_t byte, RxOutcome outcome, Nanoseconds at) override;
  void i2cStep(const I2cStep& step, Nanoseconds at) override;
  void note(std::string_view what, Nanoseconds at) override;
  // What a scenario's `log` step shows, as a line of its own (kind `log`).
  void log(Nanoseconds at, std::string_view shown);
  // A scenario step as it starts to run (kind `step`): where it is written, and its text.
  void step(Nanoseconds at, std::string_view step);

  // Interrupt requests and handlers as lines of kind `irq`: off unless asked for.
  void showInterrupts(bool show) { showInterrupts_ = show; }
  void interruptRequest(IrqLine line, IrqRequest what, std::optional<IrqLine> running, Nanoseconds at) override;
  void interruptHandler(IrqLine line, bool running, Nanoseconds at) override;

  // Component calls as lines of kind `call`, each stamped when it was made and written once it
  // returns, with its result: off unless asked for, before the writer is attached to a board.
  void showComponentCalls(bool show) { showCalls_ = show; }
  [[nodiscard]] bool wantsComponentCalls() const override { return showCalls_; }
  void componentCalled(std::string_view call, Nanoseconds at) override;
  void componentReturned(std::string_view result, Nanoseconds at) override;

  // Function entries and returns as lines of kind `func`: off unless asked for.
  void showFunctions(bool show) { showFunctions_ = show; }
  void functionChanged(std::string_view function, bool entered, Nanoseconds at) override;

  // Prints whatever is still gathering (an unsettled screen, a serial line, an open transfer, a
  // partial frame, a run of identical frames) and every line held back, then flushes the
  // stream. `end` is the run's last instant: what only the end settles is stamped there. The
  // trace has no closing line of its own.
  void finish(Nanoseconds end);

 private:
  // A gatherer's output: each finished line becomes a trace line of `kind` (a literal).
  std::function<void(Nanoseconds, std::string)> linesOfKind(std::string_view kind);
  void add(Nanoseconds at, std::string_view kind, std::string_view content);
  void showSettledScreen();
  // Writes the lines that no pending gathering can precede any more.
  void release();

  std::ostream& out_;
  Scheduler& scheduler_;
  bool showInterrupts_ = false;
  bool showCalls_ = false;
  bool showFunctions_ = false;
  LcdScreenSource lcd_;
  OrderedLines lines_;

  Scheduler::Slot lcdSettleWatch_;
  std::optional<Nanoseconds> lcdChangedAt_;
  // The trace starts from a dark display, as the LCD is at power-on.
  LcdScreen shownScreen_;

  std::array<std::optional<bool>, kWireCount> pinLevels_;

  SerialLineGatherer sent_;
  SerialLineGatherer received_;
  FrameLineCollapser frameLines_;
  // Declared after what it feeds, so it is destroyed first: its silence watch never reaches
  // them once they are gone.
  SentStreamSplitter sentStream_;

  I2cTransferGatherer i2c_;

  struct CallInProgress {
    Nanoseconds at;
    std::string call;
  };
  // Innermost last.
  std::vector<CallInProgress> callsInProgress_;
};

}  // namespace tarvik::board
