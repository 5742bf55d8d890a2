// A folder of the running test's own, for the files it writes: created fresh under the test
// temporary folder with a unique name, and removed with everything in it when the test ends.
// Tests of the same build, of another build of the tree and of another checkout run at the same
// time on one machine; a fixed name under /tmp would let them read each other's files.
#pragma once

#include <filesystem>

namespace tarvik::test_support {

class ScratchDirectory {
 public:
  // Named after the running test, to tell folders apart when one is left behind by a crash.
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace tarvik::test_support
