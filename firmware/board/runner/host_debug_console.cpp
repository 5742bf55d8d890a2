/*
 * Holds the console of the run under way in one process-wide slot, which is filled when a run
 * starts and emptied when it ends, and answers gdb's calls to tarvik_debug_console from that slot.
 */
#include "host_debug_console.h"

#include <memory>
#include <string>

#include "board_console.h"

namespace tarvik::runner {
namespace {

// One run at a time in a process, on its one thread.
std::unique_ptr<BoardConsole>& console() {
  static std::unique_ptr<BoardConsole> current;
  return current;
}

}  // namespace

void debugConsoleRunStarts(const board::VirtualBoard& board, ImageEntry::ActOnBoard act) {
  console() = std::make_unique<BoardConsole>(board, "tarvik");
  console()->offerActions(std::move(act));
}

void debugConsoleRunEnds() { console().reset(); }

}  // namespace tarvik::runner

// The answer is static so the returned pointer stays valid after the call, until the next one. A
// null command is treated as an empty one.
extern "C" __attribute__((used)) const char* tarvik_debug_console(const char* command) {
  static std::string answer;
  const auto& console = tarvik::runner::console();
  answer = console ? console->run(command != nullptr ? command : "")
                   : std::string("tarvik: no run is under way: break in the image (tarvik_image_main) first\n");
  return answer.c_str();
}
