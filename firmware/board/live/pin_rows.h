// The view's rows of pins: the outputs that the firmware drives and the inputs driven from
// outside. Each pin is named as the board's wire table names it and its level worded as its
// role there reads it: an output on or off, a push-button pressed or released, an input 0 or 1.
#pragma once

#include "board_facts.h"
#include "panel_text.h"

namespace tarvik::board::live {

// "Outputs  LED2 off  LED3 on  CommandeDeclenchement (trip) off  alim (supply) on"
[[nodiscard]] PanelLine outputsLine(const BoardFacts& facts);
// "Inputs   SW1 pressed  BP1 released  BP2 released  Pin_7 0"
[[nodiscard]] PanelLine inputsLine(const BoardFacts& facts);

}  // namespace tarvik::board::live
