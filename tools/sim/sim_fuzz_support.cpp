// The driver's fuzz targets' shared folder and checked command-line runs.
#include "sim_fuzz_support.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "fuzz_check.h"
#include "run_command_line.h"

namespace tarvik::sim::fuzzing {

namespace fs = std::filesystem;

std::string blockLibrary(const std::string& model) {
  return std::string(TARVIK_BLOCK_LIBRARY_DIR) + "/" + model + "_sfun.so";
}

ScratchFolder::ScratchFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = (fs::path(base && *base ? base : "/tmp") / "tarvik_sim_fuzz_XXXXXX").string();
  TARVIK_FUZZ_REQUIRE(::mkdtemp(pattern.data()) != nullptr, "cannot make a scratch folder from {}", pattern);
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

void ScratchFolder::clear() const {
  for (const auto& entry : fs::directory_iterator(path_)) fs::remove_all(entry.path());
}

fs::path ScratchFolder::write(const std::string& name, std::string_view bytes) const {
  const fs::path path = file(name);
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  TARVIK_FUZZ_REQUIRE(out.good(), "cannot write {}", path.string());
  return path;
}

std::map<std::string, std::string> ScratchFolder::files() const {
  std::map<std::string, std::string> result;
  for (const auto& entry : fs::directory_iterator(path_)) {
    std::ifstream in(entry.path(), std::ios::binary);
    result[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return result;
}

std::size_t lineCount(std::string_view bytes) {
  std::size_t lines = 0;
  for (char c : bytes) lines += c == '\n' ? 1 : 0;
  return lines + (bytes.empty() || bytes.back() == '\n' ? 0 : 1);
}

namespace {

CommandRun runOnce(const ScratchFolder& folder, const std::vector<std::string>& args) {
  std::vector<std::string> line{"tarvik-sim"};
  line.insert(line.end(), args.begin(), args.end());
  std::ostringstream out;
  std::ostringstream err;
  CommandRun run;
  run.status = runCommandLine(line, out, err);
  run.out = out.str();
  run.err = err.str();
  run.files = folder.files();
  return run;
}

std::string shownLine(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& arg : args) text += " '" + arg + "'";
  return text;
}

}  // namespace

CommandRun runAndCheck(const ScratchFolder& folder, const RunPromise& promise) {
  const auto before = folder.files();
  const CommandRun run = runOnce(folder, promise.args);
  const std::string line = shownLine(promise.args);
  TARVIK_FUZZ_REQUIRE(run.status == kSucceeded || run.status == kLibraryFailed || run.status == kBadUsage,
                      "exit status {} from{}\n{}", run.status, line, run.err);
  for (const auto& input : promise.inputs) {
    const auto was = before.find(input);
    const auto now = run.files.find(input);
    TARVIK_FUZZ_REQUIRE(was != before.end() && now != run.files.end() && now->second == was->second,
                        "the input {} was changed by{}", input, line);
  }
  if (run.status == kBadUsage) {
    // Echo lines of the steps run before a refused row come first.
    TARVIK_FUZZ_REQUIRE(run.err.starts_with("tarvik-sim: ") || run.err.find("\ntarvik-sim: ") != std::string::npos ||
                            run.err.find("Run with --help") != std::string::npos,
                        "a refusal without the program's message:{}\n{}", line, run.err);
    TARVIK_FUZZ_REQUIRE(run.err.find(promise.refusalNames) != std::string::npos,
                        "the refusal does not name '{}':{}\n{}", promise.refusalNames, line, run.err);
  }
  if (run.status == kLibraryFailed) {
    TARVIK_FUZZ_REQUIRE(run.err.find("the library raised an error:\n") != std::string::npos,
                        "status 1 without the library's error:{}\n{}", line, run.err);
  }
  if (run.status != kSucceeded) {
    for (const auto& output : promise.outputs) {
      TARVIK_FUZZ_REQUIRE(!run.files.contains(output), "the refused run{} wrote {}\n{}", line, output, run.err);
    }
    return run;
  }
  // A rerun from the same inputs, with the first run's outputs removed, writes the same bytes.
  for (const auto& output : promise.outputs) fs::remove(folder.file(output));
  const CommandRun again = runOnce(folder, promise.args);
  TARVIK_FUZZ_REQUIRE(
      again.status == run.status && again.out == run.out && again.err == run.err && again.files == run.files,
      "a rerun of{} gave another outcome (status {} then {})", line, run.status, again.status);
  return run;
}

}  // namespace tarvik::sim::fuzzing
