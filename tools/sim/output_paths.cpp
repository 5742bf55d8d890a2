// Checking the run's outputs against its inputs and against the file system.
#include "output_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include <fmt/format.h>

#include "usage_error.h"

namespace tarvik::sim {

namespace fs = std::filesystem;

namespace {

// Absolute first: a relative path whose first part does not exist comes back from
// weakly_canonical still relative.
fs::path normalForm(const fs::path& path) {
  // Making the path absolute first prefixes the current folder, and lexically_normal then drops
  // "." parts and folds "a/../b" into "b" by text alone, so this form exists even when no part of
  // the path does.
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error).lexically_normal();
  fs::path result = fs::weakly_canonical(absolute, error);
  // When weakly_canonical fails, the lexical absolute form is the answer, so two paths can still
  // be compared.
  return error ? absolute : result;
}

// For a folder, write access is what creating a file in it needs.
bool canWrite(const fs::path& path) { return ::access(path.c_str(), W_OK) == 0; }

void checkWritable(const NamedPath& output) {
  const std::string shown = fmt::format("{} {}", output.option, output.path.string());
  std::error_code error;
  // With the error_code overload a failed lookup yields a status that does not exist, so such a
  // path falls through to the checks on its folder instead of throwing here.
  const fs::file_status status = fs::status(output.path, error);
  if (fs::exists(status)) {
    if (fs::is_directory(status)) throw UsageError(fmt::format("{}: that is a folder, not a file", shown));
    if (!canWrite(output.path)) throw UsageError(fmt::format("{}: the file cannot be written", shown));
    return;
  }
  // A bare name such as "out.csv" has no parent path, so it is created in the current folder.
  const fs::path folder = output.path.has_parent_path() ? output.path.parent_path() : fs::path(".");
  // A path ending in a separator, such as "results/", has an empty filename.
  if (output.path.filename().empty()) throw UsageError(fmt::format("{}: names a folder, not a file", shown));
  if (!fs::is_directory(folder, error))
    throw UsageError(fmt::format("{}: there is no folder {}", shown, folder.string()));
  if (!canWrite(folder)) throw UsageError(fmt::format("{}: files cannot be created in {}", shown, folder.string()));
}

}  // namespace

bool sameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  const bool aExists = fs::exists(a, error);
  const bool bExists = fs::exists(b, error);
  // equivalent compares the files themselves, so links and other spellings of one file match; an
  // error counts as two different files.
  if (aExists && bExists) return fs::equivalent(a, b, error) && !error;
  // One path exists and the other does not, so they cannot name one file.
  if (aExists != bExists) return false;
  // Neither exists: "out.csv" and "./out.csv", both still to be created, have one normal form and
  // so collide.
  return normalForm(a) == normalForm(b);
}

void checkOutputs(std::span<const NamedPath> inputs, std::span<const NamedPath> outputs) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const NamedPath& output = outputs[i];
    for (const NamedPath& input : inputs) {
      if (sameFile(output.path, input.path)) {
        throw UsageError(
            fmt::format("{} {}: that is the file given by {} ({}); the run reads it, so it is not written over",
                        output.option, output.path.string(), input.option, input.path.string()));
      }
    }
    // Each output is compared with the earlier outputs only, so each pair is checked once and the
    // message names the option that claimed the file first.
    for (std::size_t j = 0; j < i; ++j) {
      if (sameFile(output.path, outputs[j].path)) {
        throw UsageError(fmt::format("{} {}: {} writes that file already ({})", output.option, output.path.string(),
                                     outputs[j].option, outputs[j].path.string()));
      }
    }
    // This runs after the clash checks, so a clash is reported before any permission problem with
    // the same path.
    checkWritable(output);
  }
}

void checkNoneIsStandardOutput(std::span<const NamedPath> outputs) {
  struct stat standardOutput {};
  // When standard output cannot be examined, or is a character device such as a terminal or
  // /dev/null, there is nothing to refuse.
  if (::fstat(STDOUT_FILENO, &standardOutput) != 0 || S_ISCHR(standardOutput.st_mode)) return;
  for (const NamedPath& output : outputs) {
    struct stat file {};
    // An output that does not exist yet cannot be where standard output writes.
    if (::stat(output.path.c_str(), &file) != 0) continue;
    // Device and inode numbers identify the file whatever path reaches it.
    if (file.st_dev == standardOutput.st_dev && file.st_ino == standardOutput.st_ino) {
      throw UsageError(
          fmt::format("{} {}: that is standard output, where the CSV goes; give --out FILE for the CSV, "
                      "or another file to {}",
                      output.option, output.path.string(), output.option));
    }
  }
}

}  // namespace tarvik::sim
