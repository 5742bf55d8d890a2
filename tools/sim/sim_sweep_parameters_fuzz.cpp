// Fuzz target of a sweep's parameter sets. The bytes are PARAMS.csv. Read on its own, it gives a
// header of distinct, non-empty names and rows of its width whose every value reads as a number or
// a matrix, or a refusal that names the file and a line of it. Swept through the command line over
// the leak chart on a three-row flow file, two runs at a time, it is refused with status 2 naming
// the file before the summary exists (sets that read only for a name the chart does not have, or
// for a parameter of the chart that the header leaves out), or the summary holds the header and
// one row per set in job order, each as wide as the header, with the set's values as written and,
// where the library refused a value, no step run; a rerun writes the same bytes and the inputs
// are never changed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <unordered_set>

#include "csv_fields.h"
#include "fuzz_check.h"
#include "parameter_sets.h"
#include "parameter_value.h"
#include "sim_fuzz_support.h"
#include "usage_error.h"

using namespace tarvik::sim;

namespace {

// The sets as read, or none when the file is refused (the refusal checked here).
std::optional<ParameterSets> checkedSets(const tarvik::sim::fuzzing::ScratchFolder& folder, std::string_view bytes) {
  const std::string path = folder.file("params.csv").string();
  try {
    ParameterSets sets = readParameterSets(path);
    std::unordered_set<std::string> names;
    for (const auto& name : sets.names) {
      TARVIK_FUZZ_REQUIRE(!name.empty() && names.insert(name).second, "parameter '{}' empty or repeated", name);
    }
    TARVIK_FUZZ_REQUIRE(!sets.sets.empty() && sets.sets.size() == sets.lines.size(), "{} sets, {} line numbers",
                        sets.sets.size(), sets.lines.size());
    for (std::size_t s = 0; s < sets.sets.size(); ++s) {
      TARVIK_FUZZ_REQUIRE(sets.sets[s].size() == sets.names.size(), "set {} has {} values", s + 1, sets.sets[s].size());
      for (const auto& value : sets.sets[s]) parseParameterValue(value);
    }
    return sets;
  } catch (const UsageError& e) {
    const std::string message = e.what();
    TARVIK_FUZZ_REQUIRE(message.starts_with(path + ":"), "a refusal that does not name the file: {}", message);
    std::size_t line = 0;
    if (std::sscanf(message.c_str() + path.size(), ":%zu:", &line) == 1) {
      TARVIK_FUZZ_REQUIRE(line >= 1 && line <= fuzzing::lineCount(bytes), "line {} of a file of {} lines: {}", line,
                          fuzzing::lineCount(bytes), message);
    }
    return std::nullopt;
  }
}

std::vector<std::string> fields(const std::string& line) {
  const auto split = splitCsvFields(line);
  TARVIK_FUZZ_REQUIRE(split.has_value(), "a summary line that is not CSV: {}", line);
  std::vector<std::string> texts;
  for (const auto& field : *split) texts.push_back(field.text);
  return texts;
}

void checkSummary(const std::string& summary, const ParameterSets& sets) {
  std::istringstream in(summary);
  std::string line;
  TARVIK_FUZZ_REQUIRE(static_cast<bool>(std::getline(in, line)), "an empty summary");
  const auto header = fields(line);
  TARVIK_FUZZ_REQUIRE(header.size() > sets.names.size() + 3 && header.back() == "error", "the header: {}", line);
  for (std::size_t i = 0; i < sets.names.size(); ++i) {
    TARVIK_FUZZ_REQUIRE(header[i + 1] == sets.names[i], "column {} is '{}', the parameter '{}'", i + 2, header[i + 1],
                        sets.names[i]);
  }
  std::size_t job = 0;
  for (; std::getline(in, line); ++job) {
    const auto row = fields(line);
    TARVIK_FUZZ_REQUIRE(row.size() == header.size(), "job {}: {} fields under {} columns", job, row.size(),
                        header.size());
    TARVIK_FUZZ_REQUIRE(row[0] == std::to_string(job), "row {} holds job {}", job, row[0]);
    TARVIK_FUZZ_REQUIRE(job < sets.sets.size(), "more rows than the {} sets", sets.sets.size());
    for (std::size_t i = 0; i < sets.names.size(); ++i) {
      TARVIK_FUZZ_REQUIRE(row[i + 1] == sets.sets[job][i], "job {}: '{}' where the set has '{}'", job, row[i + 1],
                          sets.sets[job][i]);
    }
    const std::string& steps = row[sets.names.size() + 2];
    TARVIK_FUZZ_REQUIRE(row.back().empty() ? steps == "3" : steps == "0", "job {}: {} steps, error '{}'", job, steps,
                        row.back());
  }
  TARVIK_FUZZ_REQUIRE(job == sets.sets.size(), "{} rows for {} sets", job, sets.sets.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static const fuzzing::ScratchFolder folder;
  folder.clear();
  folder.write("params.csv", bytes);
  folder.write("flow.csv", "debit,debitPrecedent,temps,rearmement\n100,0,0,0\n100,100,1,0\n100,100,2,1\n");
  const auto sets = checkedSets(folder, bytes);

  const auto run = fuzzing::runAndCheck(
      folder,
      {.args = {fuzzing::blockLibrary("tarvik_complet_IHM"), "--sweep", folder.file("params.csv").string(), "--in",
                folder.file("flow.csv").string(), "--summary", folder.file("summary.csv").string(), "-j", "2"},
       .inputs = {"params.csv", "flow.csv"},
       .outputs = {"summary.csv"},
       .refusalNames = folder.file("params.csv").string()});
  TARVIK_FUZZ_REQUIRE(run.status != 1, "the library refused the sweep as a whole:\n{}", run.err);
  TARVIK_FUZZ_REQUIRE(sets || run.status == 2, "status {} for a file that is refused", run.status);
  // A file that reads is refused only for a name that the chart does not have, or for one of the
  // chart's that it leaves out, since every run sets every parameter.
  TARVIK_FUZZ_REQUIRE(!sets || run.status == 0 ||
                          run.err.find("is not a parameter of tarvik_complet_IHM chart 1") != std::string::npos ||
                          run.err.find(": no column for the parameter") != std::string::npos,
                      "sets that read refused by the sweep:\n{}", run.err);
  if (run.status == 0) checkSummary(run.files.at("summary.csv"), *sets);
  return 0;
}
