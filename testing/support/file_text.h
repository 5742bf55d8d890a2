// A file's whole text, for tests that compare what a program wrote.
#pragma once

#include <filesystem>
#include <string>

namespace tarvik::test_support {

// The file's bytes as they are; empty when it cannot be read (a file never written).
[[nodiscard]] std::string fileText(const std::filesystem::path& path);

}  // namespace tarvik::test_support
