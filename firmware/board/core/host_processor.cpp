// Handlers and the end of a run for a firmware built as host code.
#include "host_processor.h"

namespace tarvik::board {

void HostProcessor::runHandler(IrqLine line) {
  const IrqHandler handler = interrupts().handler(line);
  if (handler == nullptr) {
    // A line that was never given a handler: its request is dropped and costs nothing.
    return;
  }
  // Entry into and return from a handler cost the processor like any operation.
  advance(scheduler().now() + operationCost());
  interrupts().handlerEntered(line);
  handler();
  interrupts().handlerReturned(line);
}

void HostProcessor::endRun() { throw RunEnded{}; }

}  // namespace tarvik::board
