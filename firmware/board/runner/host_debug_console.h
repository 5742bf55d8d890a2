// gdb's way into the board of an image built as host code, where there is no remote target to
// send `monitor` commands to: a function that gdb calls while the image is stopped, answering
// as tarvik-board's monitor does. scripts/gdb/tarvik_host.py makes it the `tarvik` command:
//
//   (gdb) tarvik lcd         is   (gdb) printf "%s", tarvik_debug_console("lcd")
#pragma once

#include "run.h"

namespace tarvik::runner {

// The run under way, from its start to its end: what the console reads and does. Between runs
// the console says that there is no run.
void debugConsoleRunStarts(const board::VirtualBoard& board, ImageEntry::ActOnBoard act);
void debugConsoleRunEnds();

}  // namespace tarvik::runner

// The console's answer to `command` ("time", "lcd", "pins", "do LINE", "help"), valid until the
// next call. For gdb: the program's own code never calls it.
extern "C" const char* tarvik_debug_console(const char* command);
