// The Counter_1 and Timer_1 components on the virtual board. The first Start loads the period
// and clears the count; later ones resume from the count held by Stop.
#include "Counter_1.h"
#include "Timer_1.h"
#include "backend/operation_board.h"

namespace {

using tarvik::board::operationBoard;
using tarvik::board::TickCounter;

void start(TickCounter& counter, bool& initialised) {
  if (!initialised) {
    counter.reload();
    initialised = true;
  }
  counter.start();
}

}  // namespace

void Counter_1_Start(void) {
  auto& board = operationBoard();
  start(board.analog.counter1, board.components.initialised.counter1);
}
void Counter_1_Stop(void) { operationBoard().analog.counter1.stop(); }

void Timer_1_Start(void) {
  auto& board = operationBoard();
  start(board.analog.timer1, board.components.initialised.timer1);
}
void Timer_1_Stop(void) { operationBoard().analog.timer1.stop(); }
