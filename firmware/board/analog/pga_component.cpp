// The PGA_1 amplifier component on the virtual board: gain 1, high power, once started.
#include "PGA_1.h"
#include "charged_board.h"

using tarvik::board::chargedBoard;

void PGA_1_Start(void) { chargedBoard().analog.pga1.start(); }
void PGA_1_Stop(void) { chargedBoard().analog.pga1.stop(); }
