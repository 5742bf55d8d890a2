// System services on the virtual board: busy waits, the global interrupt switch, idle wait.
#include "CyLib.h"

#include "backend/operation_board.h"

using tarvik::board::currentBoard;
using tarvik::board::kMicrosecond;
using tarvik::board::kMillisecond;
using tarvik::board::Nanoseconds;
using tarvik::board::operationBoard;

void CyDelay(uint32 milliseconds) {
  operationBoard().context().busyDelay(static_cast<Nanoseconds>(milliseconds) * kMillisecond);
}

void CyDelayUs(uint16 microseconds) {
  operationBoard().context().busyDelay(static_cast<Nanoseconds>(microseconds) * kMicrosecond);
}

// The switch takes effect before the operation is charged, because charging is where pending
// requests are taken: a request already pending is then taken within this call, before the
// firmware's next statement, as the processor's own switch lets it in at its instruction.
// Charged first, the request would wait for the firmware's next component call, which a loop
// polling a flag that the handler sets may never make.
void CyGlobalIntEnable(void) {
  currentBoard().interrupts.setGlobalEnable(true);
  operationBoard();
}

// Likewise, no request is taken while this call is charged: the firmware's next statement runs
// with every line held.
void CyGlobalIntDisable(void) {
  currentBoard().interrupts.setGlobalEnable(false);
  operationBoard();
}

void CyWaitForInterrupt(void) { operationBoard().context().waitForInterrupt(); }
