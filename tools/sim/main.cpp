// tarvik-sim: loads a chart block library and drives its blocks from an input file, or sends it
// one text command.
#include <iostream>
#include <string>
#include <vector>

#include "run_command_line.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  return tarvik::sim::runCommandLine(args, std::cout, std::cerr);
}
