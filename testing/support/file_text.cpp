/*
 * Reads a file's bytes unchanged into a string; a file that cannot be opened gives an empty
 * string.
 */
#include "file_text.h"

#include <fstream>
#include <iterator>

namespace tarvik::test_support {

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace tarvik::test_support
