// Fuzz target of the driver's input CSV. The bytes are the file. Read on its own, it gives a table
// whose every row has one number per column under a header of distinct, non-empty names, or a
// refusal that names the file and a line of it. Run through the command line (the leak chart when
// the first column is `debit...`, else the valve sequencing chart), it is refused with status 2
// naming the file before any output exists, or it runs one row per step, and a rerun writes the
// same bytes; the input is never changed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <unordered_set>

#include "csv_input.h"
#include "fuzz_check.h"
#include "sim_fuzz_support.h"
#include "usage_error.h"

using namespace tarvik::sim;

namespace {

void checkTable(std::string_view bytes) {
  std::istringstream in{std::string(bytes)};
  try {
    const InputTable table = readInputTable(in, "in.csv");
    TARVIK_FUZZ_REQUIRE(!table.columns.empty(), "a table without columns");
    std::unordered_set<std::string> names;
    for (const auto& name : table.columns) {
      TARVIK_FUZZ_REQUIRE(!name.empty() && names.insert(name).second, "column '{}' empty or repeated", name);
    }
    TARVIK_FUZZ_REQUIRE(table.rows.size() == table.lines.size(), "{} rows, {} line numbers", table.rows.size(), table.lines.size());
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      TARVIK_FUZZ_REQUIRE(table.rows[r].size() == table.columns.size(), "row {} has {} cells", r + 1, table.rows[r].size());
      TARVIK_FUZZ_REQUIRE(table.lines[r] >= 2 && table.lines[r] <= fuzzing::lineCount(bytes) && (r == 0 || table.lines[r] > table.lines[r - 1]),
                          "row {} at line {}", r + 1, table.lines[r]);
    }
  } catch (const UsageError& e) {
    const std::string message = e.what();
    TARVIK_FUZZ_REQUIRE(message.starts_with("in.csv:"), "a refusal that does not name the file: {}", message);
    std::size_t line = 0;
    if (std::sscanf(message.c_str(), "in.csv:%zu:", &line) == 1) {
      TARVIK_FUZZ_REQUIRE(line >= 1 && line <= fuzzing::lineCount(bytes), "line {} of a file of {} lines: {}", line, fuzzing::lineCount(bytes), message);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  checkTable(bytes);

  static const fuzzing::ScratchFolder folder;
  folder.clear();
  folder.write("in.csv", bytes);
  const std::string model = bytes.starts_with("debit") ? "tarvik_complet_IHM" : "tarvik_RearmementDeclenchement2";
  const auto run = fuzzing::runAndCheck(folder, {.args = {fuzzing::blockLibrary(model), "--in", folder.file("in.csv").string(),
                                                          "--states", "--out", folder.file("out.csv").string()},
                                                 .inputs = {"in.csv"},
                                                 .outputs = {"out.csv"},
                                                 .refusalNames = folder.file("in.csv").string()});
  TARVIK_FUZZ_REQUIRE(run.status != 1, "the library refused a run from an input file:\n{}", run.err);
  if (run.status == 0) {
    std::istringstream in{std::string(bytes)};
    const std::size_t rows = readInputTable(in, "in.csv").rows.size();
    const std::string& out = run.files.at("out.csv");
    TARVIK_FUZZ_REQUIRE(fuzzing::lineCount(out) == rows + 1, "{} rows in, {} lines out", rows, fuzzing::lineCount(out));
  }
  return 0;
}
