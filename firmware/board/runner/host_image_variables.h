// The variables of an image built as host code, found in the debug information of the executable
// it is built into: the module-level variables of the image's firmware sources, and not those of
// the runner, the board or the libraries linked with them.
#pragma once

#include <cstdint>
#include <filesystem>

#include "debug_info_variables.h"

namespace tarvik::runner {

// Whether `source` is one of an image's firmware sources: a file in a folder that holds sources the
// build compiles as image firmware (tarvik_compile_as_image_firmware, cmake/TarvikFirmware.cmake):
// an image's own folder, a shared firmware module's, a test image's.
bool isImageFirmwareSource(const std::filesystem::path& source);

// The variables of the image built into `executable`, their addresses moved by `loadBias`.
DebugInfoVariables readImageVariables(const std::filesystem::path& executable, std::uint64_t loadBias = 0);

}  // namespace tarvik::runner
