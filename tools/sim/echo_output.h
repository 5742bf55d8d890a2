// Where the charts' echo lines and the library's warnings go: standard error as they come (the
// default), a file (--echo FILE), or nowhere (--quiet). The file is an output like --out: it is
// opened only once the run's inputs have been checked, and what the charts print before that,
// while their blocks start, is held until then, so that a refused run leaves no file behind.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

namespace tarvik::sim {

class EchoOutput {
 public:
  EchoOutput(std::ostream& standardError, std::optional<std::filesystem::path> file, bool quiet);
  EchoOutput(const EchoOutput&) = delete;
  EchoOutput& operator=(const EchoOutput&) = delete;

  // What the library's console and warnings write to.
  std::ostream& stream() { return file_ || quiet_ ? routed_ : standardError_; }
  // Where the driver's notes on the run go: with the echo lines, or on standard error when they
  // are dropped.
  std::ostream& notes() { return file_ ? routed_ : standardError_; }

  // Opens the file and writes what was held for it. Throws UsageError naming --echo.
  void open();
  // Throws UsageError naming --echo when the file could not be written.
  void close();

 private:
  std::ostream& standardError_;
  std::optional<std::filesystem::path> file_;
  bool quiet_;
  std::stringbuf held_;
  std::ofstream written_;
  std::ostream routed_;  // to the file, held for it, or dropped
};

}  // namespace tarvik::sim
