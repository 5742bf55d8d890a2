// The lcd models of the board and the component state that drives them.
#pragma once

#include "core/board_observer.h"
#include "core/interrupt_controller.h"
#include "core/scheduler.h"

namespace tarvik::board {

struct LcdSection {
  LcdSection(Scheduler& scheduler, InterruptController& interrupts, BoardObserver& observer);
};

}  // namespace tarvik::board
