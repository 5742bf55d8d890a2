// The files a run writes, checked before anything is written: none may be a file the run reads or
// another output, since opening it would empty it, and each must be one the driver can create or
// replace, so that a bad path is found before the first step rather than at the step that writes.
#pragma once

#include <filesystem>
#include <span>
#include <string>

namespace tarvik::sim {

struct NamedPath {
  std::string option;  // "--out", "--in", "the block library", ...
  std::filesystem::path path;
};

// Whether two paths name one file: links and other spellings of an existing file are the same
// file; paths of files that do not exist yet are compared in their absolute, normal form.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// Throws UsageError naming the output's option and path.
void checkOutputs(std::span<const NamedPath> inputs, std::span<const NamedPath> outputs);

// For a run whose CSV goes to standard output: throws UsageError for an output that is the file or
// pipe standard output writes to, since what it wrote would be mixed into the CSV. A terminal or
// /dev/null is not refused: nothing is read back from them.
void checkNoneIsStandardOutput(std::span<const NamedPath> outputs);

}  // namespace tarvik::sim
