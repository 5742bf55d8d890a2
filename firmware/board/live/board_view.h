// The full-screen terminal view of a live run: the LCD as the display shows it, the LEDs and
// outputs, the push-buttons and Pin_7, the sensors and the faults, the last serial lines (data
// frames decoded as the trace decodes them), the virtual time and the pace; and the keys that
// press the buttons, turn the sensors and inject the faults, shown on screen.
//
// Keys act through scenario lines ("press SW1", "set lm335 26", "ds1621 absent"), handed to the
// caller, so that a key does exactly what the same step of a scenario does.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/board_observer.h"
#include "live_status.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::board::live {

class BoardView final : public BoardObserver {
 public:
  // Applies one scenario line at the current virtual time; returns why it was refused, if it was.
  using ApplyLine = std::function<std::optional<std::string>(std::string_view line)>;

  // Takes over the terminal (standard input and output must be one: the caller checks) and
  // watches `board` (attached to its observers until the view goes), which must outlive the view.
  BoardView(VirtualBoard& board, ApplyLine apply);
  // Gives the terminal back as it was.
  ~BoardView() override;
  BoardView(const BoardView&) = delete;
  BoardView& operator=(const BoardView&) = delete;

  // Reads every key waiting and acts on it; returns false once the quit key was pressed.
  bool handleKeys();
  // Redraws what changed.
  void draw(const LiveStatus& status);
  // Gives the terminal back and leaves on it a summary of the board as the run ended
  // (view_summary.h): `endedBy` names what ended it; the virtual time is told unless `timeToldElsewhere`.
  // The view draws and reads nothing after.
  void leave(std::string_view endedBy, bool timeToldElsewhere);

  void lcdChanged(Nanoseconds at) override;
  void uartSent(std::uint8_t byte, Nanoseconds at) override;
  void uartReceived(std::uint8_t byte, RxOutcome outcome, Nanoseconds at) override;
  void note(std::string_view what, Nanoseconds at) override;

 private:
  // Curses stays out of this header.
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tarvik::board::live
