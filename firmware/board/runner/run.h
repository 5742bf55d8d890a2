// One run of an image on a fresh virtual board: the scenario and settings are read and checked
// first, then the image's main runs on this stack until the run ends.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

#include "image_variables.h"
#include "run_options.h"

namespace tarvik::runner {

struct ImageEntry {
  int (*main)();
  std::span<const board::ImageVariable> variables;
};

// Runs the image; returns the exit status. The trace goes to `out`, messages to `err`.
int runImage(const RunOptions& options, const ImageEntry& image, std::ostream& out, std::ostream& err);

// The whole process: command line, then the run.
int runnerMain(int argc, const char* const* argv, const ImageEntry& image);

}  // namespace tarvik::runner
