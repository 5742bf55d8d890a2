// The virtual board: the clock, the interrupt controller, the processor and every peripheral
// model with the component state that drives it. The component layer's host backend drives the
// board installed here; tests and the runner install a fresh one per run.
#pragma once

#include "analog/analog_section.h"
#include "board_observer.h"
#include "i2c/i2c_section.h"
#include "interrupt_controller.h"
#include "lcd/lcd_section.h"
#include "pins.h"
#include "processor.h"
#include "scheduler.h"
#include "uart/uart_section.h"

namespace tarvik::board {

class VirtualBoard {
 public:
  VirtualBoard();
  VirtualBoard(const VirtualBoard&) = delete;
  VirtualBoard& operator=(const VirtualBoard&) = delete;

  [[nodiscard]] Nanoseconds now() const { return scheduler.now(); }

  Scheduler scheduler;
  InterruptController interrupts;
  ObserverHub observers;
  Processor processor;
  Pins pins;
  LcdSection lcd;
  UartSection uart;
  AnalogSection analog;
  I2cSection i2c;
};

// The board that the component layer drives. Using the layer with none installed is a
// programming error and aborts with a message.
VirtualBoard& currentBoard();
void installBoard(VirtualBoard* board);

// Installs a board for the lifetime of a scope (tests).
class ScopedBoard {
 public:
  ScopedBoard() { installBoard(&board_); }
  ~ScopedBoard() { installBoard(nullptr); }
  ScopedBoard(const ScopedBoard&) = delete;
  ScopedBoard& operator=(const ScopedBoard&) = delete;
  VirtualBoard& operator*() { return board_; }
  VirtualBoard* operator->() { return &board_; }

 private:
  VirtualBoard board_;
};

}  // namespace tarvik::board
