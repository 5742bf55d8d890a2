// Unique folders from mkdtemp under GoogleTest's temporary folder (TEST_TMPDIR when set).
#include "scratch_directory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tarvik::test_support {
namespace {

// "Suite.Name" with what a file name cannot hold (parameterised names carry '/') replaced.
std::string runningTestName() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = test == nullptr ? "no_test" : std::string(test->test_suite_name()) + "." + test->name();
  for (char& c : name) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    if (!plain) {
      c = '_';
    }
  }
  return name;
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
  std::string pattern =
      (std::filesystem::path(::testing::TempDir()) / ("tarvik_" + runningTestName() + "_XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a scratch folder from '" + pattern + "': " + std::strerror(errno));
  }
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace tarvik::test_support
