// The first step of every component operation: charge the processor one operation (which may
// take pending interrupts, or end the run), then hand over the board to translate the call.
#pragma once

#include "virtual_board/virtual_board.h"

namespace tarvik::board {

inline VirtualBoard& operationBoard() {
  VirtualBoard& board = currentBoard();
  board.context().spend();
  return board;
}

}  // namespace tarvik::board
