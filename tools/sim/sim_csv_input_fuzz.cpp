// Fuzz target of the driver's input CSV. The bytes are the file. Read on its own, row by row, it
// gives a header of distinct, non-empty names and rows of one number per column at increasing
// lines, until its end or a refusal that names the file and a line of it. Run through the command
// line (the leak chart when its first bytes name `debit`, after a byte order mark, comments or
// quotes as may be, else the valve sequencing chart), it is refused with status 2 naming the file,
// or it runs one row per step and a rerun writes the same bytes; the input is never changed. A row refused when the run reaches it loses nothing: the
// output holds exactly what the run of the rows before it writes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <unordered_set>

#include "fuzz_check.h"
#include "input_reader.h"
#include "sim_fuzz_support.h"
#include "usage_error.h"

using namespace tarvik::sim;

namespace {

// The file's first `lines` lines.
std::string firstLines(std::string_view bytes, std::size_t lines) {
  std::size_t end = 0;
  for (std::size_t line = 0; line < lines && end < bytes.size(); ++line) {
    const std::size_t newline = bytes.find('\n', end);
    end = newline == std::string_view::npos ? bytes.size() : newline + 1;
  }
  return std::string(bytes.substr(0, end));
}

// Reads the whole file; the number of rows read before the end or a refusal.
std::int64_t checkRows(std::string_view bytes) {
  std::istringstream in{std::string(bytes)};
  std::int64_t rows = 0;
  try {
    InputReader reader(in, "in.csv");
    TARVIK_FUZZ_REQUIRE(!reader.columns().empty(), "a header without columns");
    std::unordered_set<std::string> names;
    for (const auto& name : reader.columns()) {
      TARVIK_FUZZ_REQUIRE(!name.empty() && names.insert(name).second, "column '{}' empty or repeated", name);
    }
    std::size_t previous = 1;
    while (reader.next()) {
      ++rows;
      TARVIK_FUZZ_REQUIRE(reader.row().size() == reader.columns().size(), "row {} has {} cells", rows,
                          reader.row().size());
      TARVIK_FUZZ_REQUIRE(reader.line() > previous && reader.line() <= fuzzing::lineCount(bytes), "row {} at line {}",
                          rows, reader.line());
      TARVIK_FUZZ_REQUIRE(reader.rowsRead() == rows, "{} rows read, {} counted", reader.rowsRead(), rows);
      previous = reader.line();
    }
  } catch (const UsageError& e) {
    const std::string message = e.what();
    TARVIK_FUZZ_REQUIRE(message.starts_with("in.csv:"), "a refusal that does not name the file: {}", message);
    std::size_t line = 0;
    if (std::sscanf(message.c_str(), "in.csv:%zu:", &line) == 1) {
      TARVIK_FUZZ_REQUIRE(line >= 1 && line <= fuzzing::lineCount(bytes), "line {} of a file of {} lines: {}", line,
                          fuzzing::lineCount(bytes), message);
    }
  }
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::int64_t rows = checkRows(bytes);

  static const fuzzing::ScratchFolder folder;
  folder.clear();
  folder.write("in.csv", bytes);
  const bool leak = bytes.substr(0, 256).find("debit") != std::string_view::npos;
  const std::string model = leak ? "tarvik_complet_IHM" : "tarvik_RearmementDeclenchement2";
  const auto args = [&](const std::string& input, const std::string& output) {
    std::vector<std::string> line{
        fuzzing::blockLibrary(model), "--in", folder.file(input).string(), "--states", "--out",
        folder.file(output).string()};
    // The worked run's tuning: a run sets every parameter of its chart.
    if (leak) {
      line.insert(line.end(), {"--param", "debitMaxi=1000", "--param", "debitMini=100", "--param", "debitRupture=2000",
                               "--param", "volumeMaxi=500", "--param", "volumeMini=50"});
    }
    return line;
  };
  const auto run = fuzzing::runAndCheck(folder, {.args = args("in.csv", "out.csv"),
                                                 .inputs = {"in.csv"},
                                                 .outputs = {},
                                                 .refusalNames = folder.file("in.csv").string()});
  TARVIK_FUZZ_REQUIRE(run.status != 1, "the library refused a run from an input file:\n{}", run.err);
  if (run.status == 0) {
    const std::string& out = run.files.at("out.csv");
    TARVIK_FUZZ_REQUIRE(fuzzing::lineCount(out) == static_cast<std::size_t>(rows) + 1, "{} rows in, {} lines out", rows,
                        fuzzing::lineCount(out));
    return 0;
  }
  const auto out = run.files.find("out.csv");
  if (out == run.files.end()) return 0;  // refused before the first step
  // Refused at a row the run reached: at least one step ran, and the output is the run of the
  // lines before that row.
  TARVIK_FUZZ_REQUIRE(fuzzing::lineCount(out->second) >= 2, "a run refused before its first step wrote its output:\n{}",
                      run.err);
  std::size_t line = 0;
  const std::string named = folder.file("in.csv").string() + ":%zu:";
  const std::size_t message = run.err.rfind("tarvik-sim: ");
  TARVIK_FUZZ_REQUIRE(message != std::string::npos &&
                          std::sscanf(run.err.c_str() + message, ("tarvik-sim: " + named).c_str(), &line) == 1 &&
                          line >= 2,
                      "a refusal after the first step that names no line of the input:\n{}", run.err);
  folder.write("before.csv", firstLines(bytes, line - 1));
  const auto before = fuzzing::runAndCheck(folder, {.args = args("before.csv", "before.out.csv"),
                                                    .inputs = {"before.csv"},
                                                    .outputs = {"before.out.csv"},
                                                    .refusalNames = "before.csv"});
  TARVIK_FUZZ_REQUIRE(before.status == 0, "the rows before line {} do not run alone:\n{}", line, before.err);
  TARVIK_FUZZ_REQUIRE(before.files.at("before.out.csv") == out->second,
                      "the output of a run refused at line {} is not the run of the rows before it", line);
  return 0;
}
