// The i2c models of the board and the component state that drives them.
#pragma once

#include "core/board_observer.h"
#include "core/interrupt_controller.h"
#include "core/scheduler.h"

namespace tarvik::board {

struct I2cSection {
  I2cSection(Scheduler& scheduler, InterruptController& interrupts, BoardObserver& observer);
};

}  // namespace tarvik::board
