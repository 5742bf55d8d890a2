// What the driver's fuzz targets share: a scratch folder of the process's own, emptied before each
// case, and in-process runs of the tarvik-sim command line there, with the promises every run
// keeps checked in one place (a known exit status, a refusal that names the option or the file,
// inputs never changed, nothing written by a refused run, the same outputs on a rerun).
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::sim::fuzzing {

// The block library of a model, as built beside the targets.
std::string blockLibrary(const std::string& model);

// The lines of a text file, the last one counted whether or not it ends in a line feed.
std::size_t lineCount(std::string_view bytes);

class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path file(const std::string& name) const { return path_ / name; }
  // Removes everything the previous case left.
  void clear() const;
  std::filesystem::path write(const std::string& name, std::string_view bytes) const;
  // Every file of the folder by name, with its bytes.
  std::map<std::string, std::string> files() const;

 private:
  std::filesystem::path path_;
};

struct CommandRun {
  int status = 0;
  std::string out;
  std::string err;
  std::map<std::string, std::string> files;  // the folder after the run
};

struct RunPromise {
  std::vector<std::string> args;     // after the program's name
  std::vector<std::string> inputs;   // names in the folder that the run must leave as they were
  std::vector<std::string> outputs;  // names that a refused run (status 1 or 2) must not write
  std::string refusalNames;          // text that the message of a status 2 must contain
};

// Runs the command line in the folder (whose inputs the caller has written), checks the promises,
// then, when the run succeeded, runs it again on the same inputs and requires the same outputs.
CommandRun runAndCheck(const ScratchFolder& folder, const RunPromise& promise);

}  // namespace tarvik::sim::fuzzing
