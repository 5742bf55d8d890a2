// The PGA_1 amplifier component on the virtual board: gain 1, high power, once started.
#include "PGA_1.h"
#include "backend/operation_board.h"

using tarvik::board::operationBoard;

void PGA_1_Start(void) { operationBoard().analog.pga1.start(); }
void PGA_1_Stop(void) { operationBoard().analog.pga1.stop(); }
