// The Clock_1 and Clock_2 components on the virtual board: both run from reset.
#include "Clock_1.h"
#include "Clock_2.h"
#include "charged_board.h"

using tarvik::board::chargedBoard;

void Clock_1_Start(void) { chargedBoard().analog.clock1.start(); }
void Clock_1_Stop(void) { chargedBoard().analog.clock1.stop(); }
void Clock_2_Start(void) { chargedBoard().analog.clock2.start(); }
void Clock_2_Stop(void) { chargedBoard().analog.clock2.stop(); }
