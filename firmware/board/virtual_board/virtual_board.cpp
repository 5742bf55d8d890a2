// The board's construction and the one board the component layer drives.
#include "virtual_board.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "core/host_processor.h"

namespace tarvik::board {

VirtualBoard::VirtualBoard()
    : pins(scheduler, observers),
      lcd(scheduler, interrupts, observers),
      uart(scheduler, interrupts, observers),
      analog(scheduler, interrupts, observers),
      i2c(scheduler, interrupts, observers),
      processor_(std::make_unique<HostProcessor>(scheduler, interrupts)) {
  interrupts.listen(&interruptNews_);
}

void VirtualBoard::replaceProcessor(std::unique_ptr<VirtualProcessor> processor) {
  if (processor == nullptr) {
    throw std::logic_error("the board cannot run without a processor");
  }
  // The current processor's operations and stop request would be lost with it.
  if (processor_->operations() != 0 || processor_->stopRequested()) {
    throw std::logic_error("the board's processor can only be replaced before the firmware runs");
  }
  processor_ = std::move(processor);
}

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

BoardInstallation::BoardInstallation(VirtualBoard& board) : board_(board), previous_(installed) { installed = &board_; }

BoardInstallation::~BoardInstallation() {
  if (installed != &board_) {
    // Giving back the board this one replaced would uninstall one installed later, still in use.
    std::fputs("tarvik: a board installation ended while a later one was still in place\n", stderr);
    std::abort();
  }
  installed = previous_;
}

}  // namespace tarvik::board
