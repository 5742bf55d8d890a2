// The Clock_1 and Clock_2 components on the virtual board: both run from reset.
#include "Clock_1.h"
#include "Clock_2.h"
#include "backend/operation_board.h"

using tarvik::board::operationBoard;

void Clock_1_Start(void) { operationBoard().analog.clock1.start(); }
void Clock_1_Stop(void) { operationBoard().analog.clock1.stop(); }
void Clock_2_Start(void) { operationBoard().analog.clock2.start(); }
void Clock_2_Stop(void) { operationBoard().analog.clock2.stop(); }
