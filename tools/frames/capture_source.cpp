// Where tarvik-frames reads its capture.
#include "frames/capture_source.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace tarvik::frames {

std::optional<CaptureSource> CaptureSource::open(const std::string& path, std::string& error) {
  CaptureSource source;
  if (path.empty() || path == "-") {
    source.name_ = "standard input";
    source.standardInput_ = &std::cin;
    return source;
  }
  source.name_ = path;
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    error = fmt::format("cannot read capture '{}': it is a directory", path);
    return std::nullopt;
  }
  errno = 0;
  source.file_ = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!*source.file_) {
    error = fmt::format("cannot read capture '{}': {}", path, errno != 0 ? std::strerror(errno) : "open failed");
    return std::nullopt;
  }
  return source;
}

}  // namespace tarvik::frames
