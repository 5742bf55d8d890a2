// Tests' in-process runs of the tarvik-sim command line, in a folder of the test's own: the files
// a run reads are written there, and what it wrote is read back with its status, standard output
// and standard error.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_text.h"
#include "run_command_line.h"
#include "scratch_directory.h"

namespace tarvik::sim::sim_runs {

namespace fs = std::filesystem;

inline const std::string kLeakLibrary = std::string(TARVIK_BLOCK_LIBRARY_DIR) + "/tarvik_complet_IHM_sfun.so";
inline const std::string kValveLibrary =
    std::string(TARVIK_BLOCK_LIBRARY_DIR) + "/tarvik_RearmementDeclenchement2_sfun.so";

// The leak chart's worked run's tuning: every one of its parameters, as each run needs them.
inline const std::vector<std::string> kLeakTuning = {"--param", "debitMaxi=1000",    "--param", "debitMini=100",
                                                     "--param", "debitRupture=2000", "--param", "volumeMaxi=500",
                                                     "--param", "volumeMini=50"};

// The leak chart with its tuning, then `more`.
inline std::vector<std::string> leakRun(std::vector<std::string> more = {}) {
  std::vector<std::string> args{kLeakLibrary};
  args.insert(args.end(), kLeakTuning.begin(), kLeakTuning.end());
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

struct RunOutcome {
  int status = -1;
  std::string out;
  std::string err;
};

class SimRunFixture : public ::testing::Test {
 protected:
  fs::path at(const std::string& name) const { return folder_ / name; }
  // Written as the bytes are, line ends and all.
  fs::path write(const std::string& name, const std::string& bytes) const {
    std::ofstream(at(name), std::ios::binary) << bytes;
    return at(name);
  }
  std::string read(const std::string& name) const { return test_support::fileText(at(name)); }

  // `args` after the program's name.
  static RunOutcome run(std::vector<std::string> args) {
    args.insert(args.begin(), "tarvik-sim");
    std::ostringstream out;
    std::ostringstream err;
    const int status = runCommandLine(args, out, err);
    return {status, out.str(), err.str()};
  }

 private:
  test_support::ScratchDirectory folder_;
};

}  // namespace tarvik::sim::sim_runs
