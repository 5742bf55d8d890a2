// The interrupt line components ISR_COMPTEUR (of Counter_1) and ISR_1 (of Timer_1) on the
// virtual board. Every line of the board has priority 7, which the controller takes as given,
// so setting it is no model call.
#include "ISR_1.h"
#include "ISR_COMPTEUR.h"
#include "backend/operation_board.h"

// An image without a handler of its own still links; its own one wins.
__attribute__((weak)) void ISR_COMPTEUR_Interrupt(void) {}
__attribute__((weak)) void ISR_1_Interrupt(void) {}

namespace {

using tarvik::board::IrqHandler;
using tarvik::board::IrqLine;
using tarvik::board::operationBoard;

// What a stopped line runs if its request is taken: nothing, like the vector table's default.
void defaultInterrupt() {}

void start(IrqLine line, IrqHandler handler) {
  auto& interrupts = operationBoard().interrupts;
  interrupts.setHandler(line, handler);
  interrupts.enable(line);
}

void stop(IrqLine line) {
  auto& interrupts = operationBoard().interrupts;
  interrupts.disable(line);
  interrupts.setHandler(line, defaultInterrupt);
}

}  // namespace

void ISR_COMPTEUR_Start(void) { start(IrqLine::Compteur, ISR_COMPTEUR_Interrupt); }
void ISR_COMPTEUR_Stop(void) { stop(IrqLine::Compteur); }
void ISR_COMPTEUR_Enable(void) { operationBoard().interrupts.enable(IrqLine::Compteur); }
void ISR_COMPTEUR_Disable(void) { operationBoard().interrupts.disable(IrqLine::Compteur); }
void ISR_COMPTEUR_SetPending(void) { operationBoard().interrupts.raise(IrqLine::Compteur); }
void ISR_COMPTEUR_ClearPending(void) { operationBoard().interrupts.clearPending(IrqLine::Compteur); }

void ISR_1_Start(void) { start(IrqLine::Timer1, ISR_1_Interrupt); }
void ISR_1_Stop(void) { stop(IrqLine::Timer1); }
void ISR_1_Enable(void) { operationBoard().interrupts.enable(IrqLine::Timer1); }
void ISR_1_Disable(void) { operationBoard().interrupts.disable(IrqLine::Timer1); }
void ISR_1_SetPending(void) { operationBoard().interrupts.raise(IrqLine::Timer1); }
void ISR_1_ClearPending(void) { operationBoard().interrupts.clearPending(IrqLine::Timer1); }
