// Where tarvik-frames reads its capture: a file, or standard input for none or "-".
#pragma once

#include <fstream>
#include <istream>
#include <memory>
#include <optional>
#include <string>

namespace tarvik::frames {

class CaptureSource {
 public:
  // Opens `path`; on failure returns nothing and sets `error` to a message naming the file.
  static std::optional<CaptureSource> open(const std::string& path, std::string& error);

  std::istream& stream() { return file_ ? *file_ : *standardInput_; }
  [[nodiscard]] const std::string& name() const { return name_; }

 private:
  CaptureSource() = default;

  std::string name_;
  std::unique_ptr<std::ifstream> file_;
  std::istream* standardInput_ = nullptr;
};

}  // namespace tarvik::frames
