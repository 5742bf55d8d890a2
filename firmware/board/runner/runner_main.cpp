// Placeholder entry until the runner lands: runs the image for one virtual second.
#include "core/virtual_board.h"

int tarvik_image_main(void);

int main() {
  tarvik::board::VirtualBoard board;
  tarvik::board::installBoard(&board);
  const auto end = board.scheduler.addEvent("end of run", [&board] { board.processor.requestStop(); });
  board.scheduler.schedule(end, tarvik::board::kSecond);
  try {
    tarvik_image_main();
  } catch (const tarvik::board::RunEnded&) {
  }
  return 0;
}
