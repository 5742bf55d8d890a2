// The `monitor` commands of a debugger attached to a run: what the board shows while the image
// is halted (time, LCD, pins), and a scenario line done on it then, as someone at the board
// would do it.
#pragma once

#include <string>
#include <string_view>

#include "emulated_cortex_m3.h"
#include "runner/run.h"
#include "virtual_board/virtual_board.h"

namespace tarvik::board::isa {

class BoardMonitor {
 public:
  BoardMonitor(const VirtualBoard& board, const EmulatedCortexM3& core) : board_(board), core_(core) {}

  // Until offered, `do` says that no action can be done.
  void offerActions(runner::ImageEntry::ActOnBoard act) { act_ = std::move(act); }

  // The text for the debugger's console, each line ending with a newline; a command it does
  // not know gets the list of those it does.
  [[nodiscard]] std::string run(std::string_view command) const;

 private:
  [[nodiscard]] std::string time() const;
  [[nodiscard]] std::string lcd() const;
  [[nodiscard]] std::string pins() const;
  [[nodiscard]] std::string act(std::string_view line) const;

  const VirtualBoard& board_;
  const EmulatedCortexM3& core_;
  runner::ImageEntry::ActOnBoard act_;
};

}  // namespace tarvik::board::isa
