// The virtual board: the clock, the interrupt controller, the processor that runs the firmware,
// every peripheral model, and what the component layer keeps between calls. The component
// layer's host backend drives the board installed here; tests and the runner install a fresh
// one per run.
#pragma once

#include <memory>

#include "analog/analog_section.h"
#include "component_state.h"
#include "core/board_observer.h"
#include "core/execution_context.h"
#include "core/interrupt_controller.h"
#include "core/pins.h"
#include "core/scheduler.h"
#include "core/virtual_processor.h"
#include "i2c/i2c_section.h"
#include "lcd/lcd_section.h"
#include "uart/uart_section.h"

namespace tarvik::board {

class VirtualBoard {
 public:
  VirtualBoard();
  VirtualBoard(const VirtualBoard&) = delete;
  VirtualBoard& operator=(const VirtualBoard&) = delete;

  [[nodiscard]] Nanoseconds now() const { return scheduler.now(); }

  // What the component operations charge and wait on.
  [[nodiscard]] ExecutionContext& context() { return *processor_; }
  // The processor that runs the firmware: the host one unless another was put in its place.
  [[nodiscard]] VirtualProcessor& processor() { return *processor_; }
  // Puts another processor (an emulated core, built on this board's clock and interrupt
  // controller) in place of the current one. Only before the firmware runs: a processor that
  // has charged an operation or been asked to stop is refused with std::logic_error.
  void replaceProcessor(std::unique_ptr<VirtualProcessor> processor);

  Scheduler scheduler;
  InterruptController interrupts;
  ObserverHub observers;
  Pins pins;
  LcdSection lcd;
  UartSection uart;
  AnalogSection analog;
  I2cSection i2c;
  // The component layer's own state; the models never read it.
  ComponentState components;

 private:
  // The interrupt controller's news, for the observers, at the clock's time.
  class InterruptNews final : public InterruptListener {
   public:
    explicit InterruptNews(VirtualBoard& board) : board_(board) {}
    void interruptRequest(IrqLine line, IrqRequest what, std::optional<IrqLine> running) override {
      board_.observers.interruptRequest(line, what, running, board_.now());
    }
    void interruptHandler(IrqLine line, bool running) override {
      board_.observers.interruptHandler(line, running, board_.now());
    }

   private:
    VirtualBoard& board_;
  };

  InterruptNews interruptNews_{*this};
  std::unique_ptr<VirtualProcessor> processor_;
};

// The board that the component layer drives. Using the layer with none installed is a
// programming error and aborts with a message.
VirtualBoard& currentBoard();

// Installs a board for the installation's lifetime; when it ends, the board installed before it
// (an outer one, or none) is the current one again. Installations end in the reverse order of
// their start: ending one whose board is no longer the current one aborts with a message.
class BoardInstallation {
 public:
  explicit BoardInstallation(VirtualBoard& board);
  ~BoardInstallation();
  BoardInstallation(const BoardInstallation&) = delete;
  BoardInstallation& operator=(const BoardInstallation&) = delete;

 private:
  VirtualBoard& board_;
  VirtualBoard* previous_;
};

// A fresh board, installed for the lifetime of a scope (tests).
class ScopedBoard {
 public:
  ScopedBoard() = default;
  ScopedBoard(const ScopedBoard&) = delete;
  ScopedBoard& operator=(const ScopedBoard&) = delete;
  VirtualBoard& operator*() { return board_; }
  VirtualBoard* operator->() { return &board_; }

 private:
  VirtualBoard board_;
  BoardInstallation installation_{board_};
};

}  // namespace tarvik::board
