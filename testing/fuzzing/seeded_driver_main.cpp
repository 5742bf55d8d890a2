// The seeded fuzz driver, linked into every fuzz target outside the libFuzzer build: it replays the
// committed corpus, then runs a fixed number of generated cases from a fixed seed. A case that
// fails leaves its input in a file of the working folder and prints the commands that replay it, so
// a failure in CI is a failure on any machine.
//
//   fuzz_NAME [--seed S] [--cases N] [--only K] [--max-len BYTES] [PATH...]
//
// PATH is a corpus file or a folder of them (read in name order). With --only, just case K runs.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "case_generator.h"

#if defined(__SANITIZE_ADDRESS__)
#define TARVIK_HAS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARVIK_HAS_SANITIZER 1
#endif
#endif
#ifdef TARVIK_HAS_SANITIZER
#include <sanitizer/common_interface_defs.h>
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fs = std::filesystem;
using tarvik::fuzzing::Bytes;

namespace {

// What a failing case needs to leave behind, prepared before the case runs: the crash path may only
// use calls that are safe in a signal handler.
struct CurrentCase {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  char keepPath[1024] = {};
  char replay[2048] = {};
};
CurrentCase current;

void keepCurrentCase() {
  if (current.keepPath[0] != '\0') {
    const int fd = ::open(current.keepPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      std::size_t written = 0;
      while (written < current.size) {
        const ssize_t n = ::write(fd, current.data + written, current.size - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
      }
      ::close(fd);
    }
  }
  const std::size_t length = std::strlen(current.replay);
  if (length > 0 && ::write(STDERR_FILENO, current.replay, length) < 0) return;
}

extern "C" void onFatalSignal(int signal) {
  keepCurrentCase();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void armCrashKeeping() {
  for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) std::signal(signal, onFatalSignal);
#ifdef TARVIK_HAS_SANITIZER
  __sanitizer_set_death_callback(keepCurrentCase);
#endif
}

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(fmt::format("{}: cannot read the corpus file", path.string()));
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::pair<fs::path, Bytes>> readCorpus(const std::vector<std::string>& paths) {
  std::vector<std::pair<fs::path, Bytes>> corpus;
  for (const fs::path path : paths) {
    if (fs::is_directory(path)) {
      std::vector<fs::path> files;
      for (const auto& entry : fs::directory_iterator(path)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
      for (const fs::path& file : files) corpus.emplace_back(file, readFile(file));
    } else {
      corpus.emplace_back(path, readFile(path));
    }
  }
  return corpus;
}

template <std::size_t N>
void copyBounded(char (&to)[N], const std::string& from) {
  const std::size_t length = std::min(from.size(), N - 1);
  std::memcpy(to, from.data(), length);
  to[length] = '\0';
}

void prepare(const Bytes& bytes, const std::string& keepPath, const std::string& replay) {
  current.data = bytes.data();
  current.size = bytes.size();
  copyBounded(current.keepPath, keepPath);
  copyBounded(current.replay, replay);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string self = fs::path(argv[0]).filename().string();
  CLI::App app{"Seeded fuzz driver: replays the corpus, then runs generated cases from a fixed seed."};
  std::uint64_t seed = 1;
  std::uint64_t cases = 1000;
  std::optional<std::uint64_t> only;
  std::size_t maxLength = 4096;
  std::vector<std::string> paths;
  app.add_option("--seed", seed, "seed of the generated cases");
  app.add_option("--cases", cases, "number of generated cases");
  app.add_option("--only", only, "run generated case K alone");
  app.add_option("--max-len", maxLength, "largest generated case in bytes (at least the largest corpus file)");
  app.add_option("PATH", paths, "corpus files or folders");
  CLI11_PARSE(app, argc, argv);

  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  armCrashKeeping();

  std::vector<std::pair<fs::path, Bytes>> corpus;
  try {
    corpus = readCorpus(paths);
  } catch (const std::exception& e) {
    fmt::print(stderr, "{}: {}\n", self, e.what());
    return 2;
  }
  const std::string quotedPaths = [&] {
    std::string all;
    for (const std::string& path : paths) all += " '" + path + "'";
    return all;
  }();

  if (!only) {
    for (const auto& [path, bytes] : corpus) {
      prepare(
          bytes, "",
          fmt::format("{}: the corpus file {} failed; replay: {} '{}'\n", self, path.string(), self, path.string()));
      LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
  }

  std::vector<Bytes> seeds;
  for (const auto& entry : corpus) seeds.push_back(entry.second);
  const tarvik::fuzzing::CaseGenerator generator(std::move(seeds), maxLength);
  const std::uint64_t first = only.value_or(0);
  const std::uint64_t last = only ? *only + 1 : cases;
  std::size_t largest = 0;
  for (std::uint64_t k = first; k < last; ++k) {
    const Bytes bytes = generator.generate(seed, k);
    largest = std::max(largest, bytes.size());
    const std::string keep =
        (fs::current_path() / fmt::format("fuzz-failure-{}-seed{}-case{}", self, seed, k)).string();
    prepare(bytes, keep,
            fmt::format("{}: generated case {} of seed {} failed; its input is in {}\n"
                        "replay: {} '{}'   or: {} --seed {} --only {}{}\n",
                        self, k, seed, keep, self, keep, self, seed, k, quotedPaths));
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  fmt::print("{}: {} corpus files replayed, {} generated cases from seed {} (largest {} bytes): every promise held\n",
             self, only ? 0 : corpus.size(), last - first, seed, largest);
  return 0;
}
