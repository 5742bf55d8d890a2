// Running an image built as host code until the run ends.
#include "host_image_entry.h"

#include "host_debug_console.h"

namespace tarvik::runner {

void HostImageEntry::run(board::VirtualBoard& board) {
  debugConsoleRunStarts(board, act_);
  try {
    main_();
    board.context().waitFor([] { return false; });
  } catch (const board::RunEnded&) {
  } catch (...) {
    debugConsoleRunEnds();
    throw;
  }
  debugConsoleRunEnds();
}

}  // namespace tarvik::runner
