// For the tests that run tarvik-board as a command: where the images it runs are.
#pragma once

#include <string>

namespace tarvik::board::isa {

// A device image's ELF, from the cortex-m3 preset.
inline std::string image(const std::string& name) { return TARVIK_TARGET_BIN_DIR "/" + name + ".elf"; }
// An image made to fault, from the isa tests' own.
inline std::string faultImage(const std::string& name) { return TARVIK_TARGET_TEST_BIN_DIR "/" + name + ".elf"; }
// An image built as host code.
inline std::string hostImage(const std::string& name) { return TARVIK_HOST_BIN_DIR "/" + name; }

}  // namespace tarvik::board::isa
