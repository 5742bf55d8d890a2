// Fuzz target of the driver's saved-state file. The bytes are the file. Read on its own, it gives a
// run at a step from 0 to the bound, with one or more blocks of distinct chart numbers, or a
// refusal that names the file; a step or a chart that is not a JSON integer in its range, a
// "blocks" that is not a list of one or more, or a chart given twice is always refused. Restored
// through the command line into the valve sequencing chart (chart 1 of
// tarvik_RearmementDeclenchement2, on a seven-row input), it is refused before any output exists,
// with status 2 naming the file or status 1 with the library's error, or the run goes on from the
// step after the saved one, and a rerun writes the same bytes; the file and the input are never
// changed.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "run_bounds.h"
#include "saved_state_file.h"
#include "sim_fuzz_support.h"
#include "usage_error.h"

using namespace tarvik::sim;

namespace {

constexpr char kInput[] = "BP,finCourseBas,finCourseHaut\n1,0,0\n0,0,0\n1,0,0\n1,1,0\n0,1,0\n1,1,0\n1,1,1\n";
constexpr std::int64_t kRows = 7;

bool integerWithin(const nlohmann::json& value, std::int64_t low, std::int64_t high) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    return number >= static_cast<std::uint64_t>(low) && number <= static_cast<std::uint64_t>(high);
  }
  return value.is_number_integer() && value.get<std::int64_t>() >= low && value.get<std::int64_t>() <= high;
}

// What the file's format rules out whatever the rest of the file holds.
std::optional<std::string> ruledOut(std::string_view bytes) {
  const auto document = nlohmann::json::parse(bytes, nullptr, false);
  if (!document.is_object()) return std::nullopt;
  if (document.contains("step") && !integerWithin(document["step"], 0, kMostSteps)) return "its step";
  if (!document.contains("blocks")) return std::nullopt;
  const auto& blocks = document["blocks"];
  if (!blocks.is_array() || blocks.empty()) return "its blocks";
  std::set<std::int64_t> charts;
  for (const auto& block : blocks) {
    if (!block.is_object() || !block.contains("chart")) continue;
    if (!integerWithin(block["chart"], 1, kMostCharts)) return "a chart number";
    if (!charts.insert(block["chart"].get<std::int64_t>()).second) return "a chart given twice";
  }
  return std::nullopt;
}

std::optional<SavedRun> checkReading(const fuzzing::ScratchFolder& folder, std::string_view bytes) {
  const std::string file = folder.file("saved.json").string();
  const auto flaw = ruledOut(bytes);
  try {
    SavedRun run = readSavedRun(file);
    TARVIK_FUZZ_REQUIRE(!flaw, "a file refused for {} was taken", *flaw);
    TARVIK_FUZZ_REQUIRE(run.step >= 0 && run.step <= kMostSteps, "step {} taken", run.step);
    TARVIK_FUZZ_REQUIRE(!run.blocks.empty(), "a saved run of no blocks taken");
    std::set<int> charts;
    for (const auto& block : run.blocks) {
      TARVIK_FUZZ_REQUIRE(block.chart >= 1 && block.chart <= kMostCharts && charts.insert(block.chart).second,
                          "chart {} taken", block.chart);
    }
    return run;
  } catch (const UsageError& e) {
    TARVIK_FUZZ_REQUIRE(std::string(e.what()).starts_with(file + ": "), "a refusal that does not name the file: {}",
                        e.what());
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzzing::ScratchFolder folder;
  folder.clear();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  folder.write("saved.json", bytes);
  folder.write("in.csv", kInput);
  const auto saved = checkReading(folder, bytes);

  const auto run = fuzzing::runAndCheck(
      folder,
      {.args = {fuzzing::blockLibrary("tarvik_RearmementDeclenchement2"), "--in", folder.file("in.csv").string(),
                "--restore", folder.file("saved.json").string(), "--states", "--out", folder.file("out.csv").string()},
       .inputs = {"in.csv", "saved.json"},
       .outputs = {"out.csv"},
       .refusalNames = folder.file("saved.json").string()});
  if (run.status == 0) {
    TARVIK_FUZZ_REQUIRE(saved && saved->step <= kRows, "a restore that the reader refused, or past the input, ran");
    const std::string& out = run.files.at("out.csv");
    const auto first = out.find('\n') + 1;
    const std::string expected = saved->step == kRows ? std::string() : std::to_string(saved->step + 1) + ",";
    TARVIK_FUZZ_REQUIRE(
        out.compare(first, expected.size(), expected) == 0 && (saved->step < kRows || first == out.size()),
        "a run restored after step {} begins with '{}'", saved->step, out.substr(first, 20));
  }
  return 0;
}
