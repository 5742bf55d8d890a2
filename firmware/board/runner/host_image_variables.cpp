// The image's firmware among the compilation units of an executable, and this process's own
// variables.
#include "host_image_variables.h"

#include <link.h>

#include <map>
#include <set>
#include <string_view>
#include <system_error>

#include "image_variables.h"

namespace tarvik::runner {
namespace {

namespace fs = std::filesystem;

// The folder as the file system names it, symbolic links followed, so that the source tree as the
// build was given it and the folder the compiler ran in compare alike.
fs::path resolvedFolder(const fs::path& folder) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(folder, error);
  return error ? folder.lexically_normal() : resolved;
}

// The build lists the folders relative to the source tree, separated by ':'.
std::set<fs::path> firmwareFolders() {
  std::set<fs::path> folders;
  std::string_view listed = TARVIK_IMAGE_FIRMWARE_FOLDERS;
  while (!listed.empty()) {
    const std::size_t end = listed.find(':');
    folders.insert(resolvedFolder(fs::path(TARVIK_SOURCE_TREE) / listed.substr(0, end)));
    listed.remove_prefix(end == std::string_view::npos ? listed.size() : end + 1);
  }
  return folders;
}

// How far from the addresses it was linked at the program was loaded (a position-independent
// executable's): the first object dl_iterate_phdr visits is the program itself.
std::uint64_t ownLoadBias() {
  std::uint64_t bias = 0;
  dl_iterate_phdr(
      [](dl_phdr_info* object, std::size_t /*size*/, void* found) {
        *static_cast<std::uint64_t*>(found) = object->dlpi_addr;
        return 1;
      },
      &bias);
  return bias;
}

// By the name it was started from, which messages show.
fs::path ownExecutable() {
  std::error_code error;
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path("/proc/self/exe") : executable;
}

}  // namespace

bool isImageFirmwareSource(const fs::path& source) {
  static const std::set<fs::path> folders = firmwareFolders();
  return folders.contains(resolvedFolder(source.parent_path()));
}

DebugInfoVariables readImageVariables(const fs::path& executable, std::uint64_t loadBias) {
  // Many units share a folder: each is looked up once.
  std::map<fs::path, bool> firmwareFolder;
  const auto keep = [&](const fs::path& source) {
    const auto [known, added] = firmwareFolder.try_emplace(source.parent_path());
    if (added) {
      known->second = isImageFirmwareSource(source);
    }
    return known->second;
  };
  return DebugInfoVariables(executable, keep, loadBias);
}

}  // namespace tarvik::runner

namespace tarvik::board {

ImageVariables imageVariables() {
  return ImageVariables::foundWhenAsked([] {
    static const runner::DebugInfoVariables found =
        runner::readImageVariables(runner::ownExecutable(), runner::ownLoadBias());
    return found.variables();
  });
}

}  // namespace tarvik::board
