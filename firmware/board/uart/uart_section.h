// The UART of the board and the component state of UART_1 that drives it.
#pragma once

#include "core/board_observer.h"
#include "core/interrupt_controller.h"
#include "core/scheduler.h"
#include "uart.h"

namespace tarvik::board {

struct UartSection {
  UartSection(Scheduler& scheduler, InterruptController& interrupts, BoardObserver& observer);

  Uart model;
  // UART_1_Start has run its one-time initialisation.
  bool initialised = false;
};

}  // namespace tarvik::board
