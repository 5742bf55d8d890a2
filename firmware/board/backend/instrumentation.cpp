// Processor time charged at every entry into a firmware function. Images are built with
// function instrumentation on the host, so that a loop that never calls a component (a frame
// builder spinning on its own) still advances virtual time and stops when the run ends.
#include "backend/operation_board.h"

extern "C" {

__attribute__((no_instrument_function)) void __cyg_profile_func_enter(void* /*function*/, void* /*caller*/) {
  tarvik::board::operationBoard();
}

__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void* /*function*/, void* /*caller*/) {}
}
