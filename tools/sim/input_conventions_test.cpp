// Input files as spreadsheets and loggers write them, run in-process on the leak chart: the worked
// run spelt with a byte order mark, quotes, comments, ';' and decimal commas or tabs runs as the
// plain file does; a header or a cell that is not right is refused with what was found and the
// file's own line; --cast converts what an integer port cannot hold; a header without rows runs no
// step and says so; and a row refused mid-run leaves the rows before it where the CSV goes.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim_run_fixture.h"

namespace tarvik::sim::sim_runs {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

// The leak chart's four unwired inputs, in the column order of the worked run's file. Every
// hand-made input here starts with it.
const char* const kHeader = "debit,debitPrecedent,temps,rearmement";

// The rows of a CSV text that is written with plain commas and no quotes.
std::vector<std::vector<std::string>> cellsOf(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  // Each line becomes one row, so a blank line would become a row with no cells.
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> cells;
    std::istringstream fields(line);
    // Splits at every ',' with no regard for quotes. getline ends at the last separator, so "a,b,"
    // gives two cells, not three.
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    rows.push_back(std::move(cells));
  }
  return rows;
}

// A way a spreadsheet or a logger writes the same table.
struct Spelling {
  const char* what;
  bool byteOrderMark = false;
  bool comments = false;
  bool quotedHeader = false;
  bool quotedCells = false;
  char separator = ',';
  bool decimalCommas = false;  // each number written with one decimal: 100 as 100,0
  const char* lineEnd = "\n";
  std::vector<std::string> options = {};
};

std::string spelt(const std::vector<std::vector<std::string>>& rows, const Spelling& spelling) {
  // The text starts with the mark bytes only when the spelling asks for them.
  std::string text = spelling.byteOrderMark ? "\xEF\xBB\xBF" : "";
  if (spelling.comments) text += fmt::format("# exported by the logger{}{}", spelling.lineEnd, spelling.lineEnd);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const bool header = r == 0;
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      std::string cell = rows[r][c];
      // Only data cells get ",0", so 100 becomes 100,0 and the header is untouched. Under a ','
      // separator this would split one cell into two, which is why every spelling with
      // decimalCommas also uses ';'.
      if (!header && spelling.decimalCommas) cell += ",0";
      // The header and the cells are quoted separately, so a spelling can quote the header alone.
      if (header ? spelling.quotedHeader : spelling.quotedCells) cell = "\"" + cell + "\"";
      // The separator goes before every cell except the first, so no line ends with one.
      text += (c > 0 ? std::string(1, spelling.separator) : "") + cell;
    }
    text += spelling.lineEnd;
    // An indented comment follows rows 0, 500, 1000 and so on. Row 0 is the header, so one comment
    // always sits between the header and the first data row, and its leading spaces test that
    // comments are found after spaces.
    if (spelling.comments && r % 500 == 0) text += fmt::format("  # row {}{}", r, spelling.lineEnd);
  }
  // A comment after the last row as well, so lines are passed over at the end of the file too.
  if (spelling.comments) text += fmt::format("# end of the export{}", spelling.lineEnd);
  return text;
}

// Gives these tests their own name on top of SimRunFixture's run, write, at, read and leakRun
// helpers.
class InputConventions : public SimRunFixture {};

TEST_F(InputConventions, EverySpellingOfTheWorkedRunWritesWhatThePlainFileWrites) {
  const std::string plain = test_support::fileText(TARVIK_SCENARIOS_DIR "/charts/leak_worked_run.csv");
  ASSERT_THAT(plain, ::testing::StartsWith(kHeader));
  const auto rows = cellsOf(plain);
  // The plain file's run is the reference. Each spelling must reproduce its standard output and
  // standard error exactly.
  const RunOutcome expected = run(leakRun({"--in", write("plain.csv", plain).string(), "--states"}));
  ASSERT_EQ(expected.status, kSucceeded) << expected.err;

  // Each spelling changes one convention, and the last combines them. The pairs with and without
  // options check the separator both as recognised from the header and as given by --separator.
  const Spelling spellings[] = {
      {.what = "a UTF-8 byte order mark", .byteOrderMark = true},
      {.what = "comment and blank lines around and among the rows", .comments = true},
      {.what = "a quoted header", .quotedHeader = true},
      {.what = "every cell quoted, with CRLF line ends", .quotedHeader = true, .quotedCells = true, .lineEnd = "\r\n"},
      {.what = "';' and decimal commas", .separator = ';', .decimalCommas = true},
      {.what = "';' and decimal commas, --separator given",
       .separator = ';',
       .decimalCommas = true,
       .options = {"--separator", ";"}},
      {.what = "tabs", .separator = '\t'},
      {.what = "tabs, --separator given", .separator = '\t', .options = {"--separator", "tab"}},
      {.what = "all at once, as a spreadsheet of a decimal-comma locale saves it",
       .byteOrderMark = true,
       .comments = true,
       .quotedHeader = true,
       .separator = ';',
       .decimalCommas = true,
       .lineEnd = "\r\n"},
  };
  for (const Spelling& spelling : spellings) {
    // Every spelling overwrites the same spelt.csv, so each run reads only its own spelling.
    std::vector<std::string> args{"--in", write("spelt.csv", spelt(rows, spelling)).string(), "--states"};
    args.insert(args.end(), spelling.options.begin(), spelling.options.end());
    const RunOutcome outcome = run(leakRun(args));
    EXPECT_EQ(outcome.status, kSucceeded) << spelling.what << ": " << outcome.err;
    // A failure names the spelling without printing both whole CSV outputs.
    EXPECT_TRUE(outcome.out == expected.out) << spelling.what << ": the CSV differs from the plain file's";
    // Standard error must match too, so a spelling that only adds a note or a warning still fails.
    EXPECT_EQ(outcome.err, expected.err) << spelling.what;
  }
}

// Refused before anything is written, with what was found and the file's own line.
TEST_F(InputConventions, WhatIsWrongWithAnInputIsNamedWithWhatWasFound) {
  struct Case {
    const char* what;
    std::string input;
    std::string message;  // after "in.csv:"
    // Most cases run the leak chart with no options. Some give a --separator, and the one-column
    // case uses the valve library's chart 2.
    std::vector<std::string> args = leakRun();
  };
  // A newline and then one valid row, appended to each header so that only the header can be at
  // fault.
  const std::string leakRow = "\n100,100,0,0\n";
  const Case cases[] = {
      {"a name in another case", "Debit,debitPrecedent,temps,rearmement" + leakRow,
       "1: no column for the input 'debit' (the header has 'Debit': names are case-sensitive)"},
      {"spaces inside a quoted name", "\" debit\",debitPrecedent,temps,rearmement" + leakRow,
       "1: no column for the input 'debit' (the header has ' debit': the spaces inside its quotes are part of its "
       "name)"},
      {"no input's column", "a,b\n1,2\n",
       "1: no column for 4 inputs: 'debit', 'debitPrecedent', 'temps' and 'rearmement'; the header's columns: 'a' "
       "and 'b'"},
      {"';' cells split at the ',' given", "debit;debitPrecedent;temps;rearmement\n100;100;0;0\n",
       "1: no column for 4 inputs: 'debit', 'debitPrecedent', 'temps' and 'rearmement'; column 1 of the header "
       "('debit;debitPrecedent;temps;rearmement') holds ';': if that separates its cells, give --separator ';'",
       leakRun({"--separator", ","})},
      {"a quoted ';' header split at the ',' given", "\"debit\";\"debitPrecedent\";\"temps\";\"rearmement\"\n",
       "1: column 1: text follows the closing quote of a quoted field (';' follows it: if that separates its cells, "
       "give --separator ';')",
       leakRun({"--separator", ","})},
      {"two separators in the header", "debit;debitPrecedent,temps;rearmement" + leakRow,
       "1: the header holds ',' and ';' between its names: give --separator"},
      {"comments and a blank line before the header", "# logger 7\n\nDebit,debitPrecedent,temps,rearmement" + leakRow,
       "3: no column for the input 'debit' (the header has 'Debit'"},
      {"a quoted name not closed", "\"debit,debitPrecedent,temps,rearmement" + leakRow,
       "1: column 1: a quoted field is not closed on its line"},
      {"UTF-16",
       std::string("\xFF\xFE"
                   "d\0e\0b\0",
                   8),
       "1: the file is UTF-16 text"},
      {"a column of no input", "# c\ndebit,debitPrecedent,temps,rearmement,extra\n100,100,0,0,1\n",
       "2: column 5 ('extra') is not an input of the diagram"},
      {"a bad cell after comments", "# a\ndebit,debitPrecedent,temps,rearmement\n# b\n100,100,x,0\n",
       "4: column 3 ('temps'): 'x' is not a number"},
      {"a decimal comma in a ','-separated file", std::string(kHeader) + "\n100,100,\"0,5\",0\n",
       "2: column 3 ('temps'): '0,5' is not a number (decimal commas are read in a file separated by ';' only)"},
      {"a thousands separator", "debit;debitPrecedent;temps;rearmement\n100;100;1.000,5;0\n",
       "2: column 3 ('temps'): '1.000,5' is not a number (a number holds one decimal mark, a comma or a point: "
       "thousands separators are not read)"},
      {"a decimal comma in a file of one column",
       "angle\n-12,5\n",
       "2: 2 cells where the header has 1 columns (if its decimal mark is the comma, give --separator ';')",
       {kValveLibrary, "--chart", "2"}},
      {"a fraction for an integer port", std::string(kHeader) + "\n598.8,0,0,0\n",
       "2: column 1 ('debit'): 598.8 is not a uint16 value (a whole number from 0 to 65535; --cast round would "
       "make it 599 and --cast floor 598)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // --in and --out come after the case's own arguments. in.csv and out.csv are the same paths in
    // every case.
    args.insert(args.end(), {"--in", write("in.csv", c.input).string(), "--out", at("out.csv").string()});
    const RunOutcome outcome = run(args);
    EXPECT_EQ(outcome.status, kBadUsage) << c.what;
    // The path of in.csv is followed directly by ':', so the expected message supplies the line
    // number itself.
    EXPECT_THAT(outcome.err, HasSubstr(fmt::format("tarvik-sim: {}:{}", at("in.csv").string(), c.message))) << c.what;
    // Every refusal comes before the output file is created. A case that left out.csv behind would
    // also fail every later case.
    EXPECT_FALSE(fs::exists(at("out.csv"))) << c.what;
  }
}

TEST_F(InputConventions, InputOptionsOfNoKnownFormAreRefused) {
  struct Case {
    std::vector<std::string> options;
    std::string message;
  };
  // Each case is a value that --separator or --cast does not accept. The message repeats the
  // option and its value as given.
  const Case cases[] = {
      {{"--separator", "|"}, "--separator |: expected ',', ';' or tab"},
      {{"--cast", "round,floor"}, "--cast round,floor: give one of round and floor, once"},
      {{"--cast", "saturate,saturate"}, "--cast saturate,saturate: saturate is given twice"},
      {{"--cast", "up"}, "--cast up: 'up' is not a cast: expected round, floor or saturate"},
      {{"--cast", "round,"}, "--cast round,: a cast is missing after the last comma"},
  };
  // The input file itself is valid, so only the option can be the reason for the refusal.
  const fs::path input = write("in.csv", std::string(kHeader) + "\n100,100,0,0\n");
  for (const Case& c : cases) {
    std::vector<std::string> args{"--in", input.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunOutcome outcome = run(leakRun(args));
    EXPECT_EQ(outcome.status, kBadUsage) << c.message;
    EXPECT_THAT(outcome.err, HasSubstr("tarvik-sim: " + c.message));
  }
}

// Six readings of a steady flow whose debit and debitPrecedent cells are `cell`: from step 4 the
// chart passes the flow it reads on to debitSortant, the last column.
std::string steadyFlow(const std::string& cell) {
  std::string text = std::string(kHeader) + "\n";
  // Six rows, with temps from 0 to 5 and rearmement 0. For example, steadyFlow("600") gives
  // "600,600,0,0" through "600,600,5,0".
  for (int t = 0; t < 6; ++t) text += fmt::format("{},{},{},0\n", cell, cell, t);
  return text;
}

TEST_F(InputConventions, CastConvertsWhatAnIntegerPortCannotHoldAndNothingElse) {
  struct Case {
    const char* value;
    const char* cast;   // empty: no --cast
    const char* taken;  // what the port reads, or empty when the value is refused
    std::string refusal = {};
  };
  // The shared start of every uint16 refusal. Each case adds the cast it suggests and the closing
  // parenthesis.
  const std::string notUint16 = "is not a uint16 value (a whole number from 0 to 65535";
  // saturate alone only clamps to 0..65535 and does not make a whole number, so 598.8 is still
  // refused. -0.4 rounds to 0, which is in range. 65535.7 rounds to 65536, which is out of range,
  // but floors to 65535. nan is refused under every cast and with no suggestion.
  const Case cases[] = {
      {"598.8", "round", "599"},
      {"598.8", "floor", "598"},
      {"598.8", "saturate", "",
       "598.8 " + notUint16 +
           "; --cast round,saturate would make it 599 and --cast "
           "floor,saturate 598)"},
      {"598.8", "round,saturate", "599"},
      {"598.5", "round", "599"},
      {"-0.4", "round", "0"},
      {"-1", "", "", "-1 " + notUint16 + "; --cast saturate would make it 0)"},
      {"-1", "round", "", "-1 " + notUint16 + "; --cast round,saturate would make it 0)"},
      {"-1", "saturate", "0"},
      {"-1", "floor,saturate", "0"},
      {"70000", "", "", "70000 " + notUint16 + "; --cast saturate would make it 65535)"},
      {"70000", "saturate", "65535"},
      {"70000", "saturate,round", "65535"},
      {"65535.7", "round", "", "65535.7 " + notUint16 + "; --cast round,saturate would make it 65535)"},
      {"65535.7", "floor", "65535"},
      {"65535.7", "round,saturate", "65535"},
      {"inf", "saturate", "65535"},
      {"nan", "round,saturate", "", "nan " + notUint16 + ")"},
      {"600", "round,saturate", "600"},
  };
  for (const Case& c : cases) {
    const std::string what = fmt::format("{} with --cast '{}'", c.value, c.cast);
    std::vector<std::string> args{"--in", write("in.csv", steadyFlow(c.value)).string()};
    // An empty cast string means no --cast option is given.
    if (*c.cast) args.insert(args.end(), {"--cast", c.cast});
    const RunOutcome outcome = run(leakRun(args));
    if (!*c.taken) {
      EXPECT_EQ(outcome.status, kBadUsage) << what;
      EXPECT_THAT(outcome.err, HasSubstr(":2: column 1 ('debit'): " + c.refusal)) << what;
      EXPECT_EQ(outcome.out, "") << what;
      continue;
    }
    // An accepted cast must give exactly the run of a file that already holds the converted whole
    // number.
    const RunOutcome exact = run(leakRun({"--in", write("exact.csv", steadyFlow(c.taken)).string()}));
    ASSERT_EQ(exact.status, kSucceeded) << what << ": " << exact.err;
    // This first checks that the reference run shows the value it was given: its last line ends
    // with that value in debitSortant.
    ASSERT_THAT(exact.out, EndsWith(fmt::format(",{}\n", c.taken))) << "debitSortant shows the flow read";
    EXPECT_EQ(outcome.status, kSucceeded) << what << ": " << outcome.err;
    EXPECT_EQ(outcome.out, exact.out) << what << ": not the run of " << c.taken;
  }
}

TEST_F(InputConventions, AHeaderWithoutRowsRunsNoStepAndSaysSo) {
  // A comment line, the header and a blank line: a header with no rows after it.
  const fs::path input = write("in.csv", fmt::format("# nothing logged\n{}\n\n", kHeader));
  const std::string note =
      fmt::format("tarvik-sim: note: {} has a header and no rows: 0 steps were run\n", input.string());
  // With no rows, the output is only the CSV header: step and then the chart's output columns.
  const std::string header = "step,debitDetecte,debitStable,tempsFuite,switchOn,volumeCourant,debitSortant\n";
  struct Case {
    std::vector<std::string> options;
    const char* noteFile;  // where the note goes; empty: standard error
  };
  // The note is written to standard error even with --quiet. With --echo it goes to the echo file
  // instead, and standard error stays empty.
  const Case cases[] = {{{}, ""}, {{"--quiet"}, ""}, {{"--echo", at("echo.txt").string()}, "echo.txt"}};
  for (const Case& c : cases) {
    std::vector<std::string> args{"--in", input.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunOutcome outcome = run(leakRun(args));
    EXPECT_EQ(outcome.status, kSucceeded) << outcome.err;
    EXPECT_EQ(outcome.out, header);
    // With no note file, standard error must hold the note and nothing else.
    EXPECT_EQ(outcome.err, *c.noteFile ? "" : note) << ::testing::PrintToString(c.options);
    if (*c.noteFile) {
      EXPECT_EQ(read(c.noteFile), note);
    }
  }
  // Asking for steps when there are no rows is refused rather than noted.
  const RunOutcome asked = run(leakRun({"--in", input.string(), "--steps", "2"}));
  EXPECT_EQ(asked.status, kBadUsage);
  EXPECT_THAT(asked.err, HasSubstr(input.string() + ": no rows to run"));
}

// The worked run's first rows, then a row refused when the run reaches it, then more rows: the
// output holds the run of the rows before it, and the message says where they went.
TEST_F(InputConventions, ARowRefusedMidRunLeavesTheRowsBeforeItAndSaysWhere) {
  const auto rows = cellsOf(test_support::fileText(TARVIK_SCENARIOS_DIR "/charts/leak_worked_run.csv"));
  // The header, then the interlude, then rows 1 to count of the worked run. Row 0 of rows is the
  // worked run's own header.
  const auto firstRows = [&](std::size_t count, const std::string& interlude) {
    std::string text = std::string(kHeader) + "\n" + interlude;
    for (std::size_t r = 1; r <= count; ++r) text += fmt::format("{}\n", fmt::join(rows[r], ","));
    return text;
  };
  struct Case {
    std::size_t rowsBefore;
    std::string bad;
    std::string message;
  };
  // The last case is a ';'-separated row read as one cell under the ',' the header set. Its single
  // row before it tests the singular wording.
  const Case cases[] = {
      {40, "100,100,x,0", "column 3 ('temps'): 'x' is not a number"},
      {40, "70000,100,40,0", "column 1 ('debit'): 70000 is not a uint16 value"},
      {12, "100,100,12", "3 cells where the header has 4 columns"},
      {1, "100;100;1;0", "1 cells where the header has 4 columns"},
  };
  // Comment lines among the rows: the message names the bad row's line in the file.
  const std::string interlude = "# logger restarted\n\n";
  for (const Case& c : cases) {
    const fs::path before = write("before.csv", firstRows(c.rowsBefore, interlude));
    // The reference is the run of a file holding only the rows before the bad one.
    const RunOutcome expected = run(leakRun({"--in", before.string(), "--states"}));
    ASSERT_EQ(expected.status, kSucceeded) << expected.err;
    // A valid row follows the bad one, and the run must never reach it.
    const fs::path input = write("in.csv", firstRows(c.rowsBefore, interlude) + c.bad + "\n100,100,99,0\n");
    const std::size_t badLine = c.rowsBefore + 4;
    // The wording is singular for one row and plural otherwise.
    const std::string written = c.rowsBefore == 1 ? std::string("the row before it was written to")
                                                  : fmt::format("the {} rows before it were written to", c.rowsBefore);
    const std::string refusal = fmt::format("tarvik-sim: {}:{}: {}", input.string(), badLine, c.message);

    const RunOutcome toFile = run(leakRun({"--in", input.string(), "--states", "--out", at("out.csv").string()}));
    EXPECT_EQ(toFile.status, kBadUsage) << c.bad;
    EXPECT_THAT(toFile.err, HasSubstr(refusal)) << c.bad;
    // The message ends by naming where the rows before the bad one were written.
    EXPECT_THAT(toFile.err, EndsWith(fmt::format("; {} {}\n", written, at("out.csv").string()))) << c.bad;
    // out.csv keeps the full run of the good rows, not an empty or partial file.
    EXPECT_EQ(read("out.csv"), expected.out) << c.bad << ": not the run of the rows before it";

    const RunOutcome toStandardOutput = run(leakRun({"--in", input.string(), "--states"}));
    EXPECT_EQ(toStandardOutput.status, kBadUsage) << c.bad;
    // When there is no --out, the message names standard output literally.
    EXPECT_THAT(toStandardOutput.err, EndsWith(fmt::format("; {} standard output\n", written))) << c.bad;
    EXPECT_EQ(toStandardOutput.out, expected.out) << c.bad;
  }
}

// A sweep reads its input files as a run does: the worked run spelt as a spreadsheet saves it sums
// up as the plain file does.
TEST_F(InputConventions, ASweepReadsSpreadsheetFilesAsARunDoes) {
  const auto rows = cellsOf(test_support::fileText(TARVIK_SCENARIOS_DIR "/charts/leak_worked_run.csv"));
  // The spreadsheet spelling here keeps '\n' line ends.
  const Spelling spreadsheet{.what = "a spreadsheet's",
                             .byteOrderMark = true,
                             .comments = true,
                             .quotedHeader = true,
                             .separator = ';',
                             .decimalCommas = true};
  const fs::path plain = write("plain.csv", spelt(rows, {.what = "plain"}));
  const fs::path saved = write("saved.csv", spelt(rows, spreadsheet));
  // Two tunings and two input files give 4 jobs. With the header row, the summary has 5 lines.
  const fs::path tunings = write("tunings.csv",
                                 "debitMaxi,debitMini,volumeMaxi,volumeMini,debitRupture\n"
                                 "1000,100,500,50,2000\n1500,50,400,20,800\n");
  const RunOutcome outcome = run({kLeakLibrary, "--sweep", tunings.string(), "--in", plain.string(), "--in",
                                  saved.string(), "--summary", at("summary.csv").string(), "-j", "2"});
  ASSERT_EQ(outcome.status, kSucceeded) << outcome.err;
  const auto summary = cellsOf(read("summary.csv"));
  ASSERT_EQ(summary.size(), 5U);
  // The input column is found by its name in the summary's header row rather than at a fixed
  // position.
  const auto input = std::find(summary[0].begin(), summary[0].end(), "input") - summary[0].begin();
  // For each tuning, the summary lists the plain file's job and then the spreadsheet's, as the two
  // input checks below require.
  for (std::size_t job = 1; job < summary.size(); job += 2) {
    auto ofPlain = summary[job];
    auto ofSaved = summary[job + 1];
    EXPECT_EQ(ofPlain[static_cast<std::size_t>(input)], plain.string());
    EXPECT_EQ(ofSaved[static_cast<std::size_t>(input)], saved.string());
    // The input cell is erased first, while `input` still indexes it. Erasing the job number first
    // would shift it by one.
    ofPlain.erase(ofPlain.begin() + input);
    ofSaved.erase(ofSaved.begin() + input);
    ofPlain.erase(ofPlain.begin());  // the job number
    ofSaved.erase(ofSaved.begin());
    EXPECT_EQ(ofPlain, ofSaved) << "jobs " << job - 1 << " and " << job;
  }
}

}  // namespace
}  // namespace tarvik::sim::sim_runs
