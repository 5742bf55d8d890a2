// The tarvik-sim command line as a function, so that tests and fuzz targets run it in-process
// with streams of their own. Exit status: 0 success, 1 the library raised an error, 2 bad usage
// or input (the message names the file and the entry, or the option).
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace tarvik::sim {

inline constexpr int kSucceeded = 0;
inline constexpr int kLibraryFailed = 1;
inline constexpr int kBadUsage = 2;

// `args` as a program's main receives them, the program's path first (a model name is looked up
// in the lib/ folder beside the running program's bin/ folder, or beside that path's).
int runCommandLine(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace tarvik::sim
