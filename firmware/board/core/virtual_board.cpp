// The board's construction and the one board the component layer drives.
#include "virtual_board.h"

#include <cstdio>
#include <cstdlib>

namespace tarvik::board {

VirtualBoard::VirtualBoard()
    : processor(scheduler, interrupts),
      pins(scheduler, observers),
      lcd(scheduler, interrupts, observers),
      uart(scheduler, interrupts, observers),
      analog(scheduler, interrupts, observers),
      i2c(scheduler, interrupts, observers) {}

namespace {
VirtualBoard* installed = nullptr;
}

VirtualBoard& currentBoard() {
  if (installed == nullptr) {
    std::fputs("tarvik: a component was used with no virtual board installed\n", stderr);
    std::abort();
  }
  return *installed;
}

void installBoard(VirtualBoard* board) { installed = board; }

}  // namespace tarvik::board
