// Reading a sweep's parameter sets.
#include "parameter_sets.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <unordered_map>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "csv_fields.h"
#include "parameter_value.h"
#include "usage_error.h"

namespace tarvik::sim {

namespace {

bool blank(const std::string& line) {
  // An empty line counts as blank too; the cast to unsigned char keeps isspace defined for bytes
  // above 0x7F.
  return std::all_of(line.begin(), line.end(), [](unsigned char c) { return std::isspace(c); });
}

// No name or value holds a control byte; refused here, none reaches a message that repeats a field.
std::vector<CsvField> fieldsOf(const std::string& line, const std::string& where) {
  // splitCsvFields gives no value when the line's quoting is malformed.
  auto fields = splitCsvFields(line);
  if (!fields)
    throw UsageError(fmt::format("{}: a quoted field is not closed, or has text after its closing quote", where));
  for (const CsvField& field : *fields) {
    // The test is on each field's text as split, after any quoting, and includes DEL (0x7F) as
    // well as the bytes below space.
    const auto control = std::find_if(field.text.begin(), field.text.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte < 0x20 || byte == 0x7F;
    });
    if (control != field.text.end()) {
      throw UsageError(fmt::format("{}:{}: the control byte 0x{:02X} is in no parameter's name or value", where,
                                   field.column, static_cast<unsigned char>(*control)));
    }
  }
  return std::move(*fields);
}

void readHeader(ParameterSets& sets, const std::vector<CsvField>& fields, std::size_t line) {
  // Each name maps to the first column that gave it, so a duplicate's message can point back to
  // that column.
  std::unordered_map<std::string, std::size_t> seen;
  for (const CsvField& field : fields) {
    if (field.text.empty()) {
      throw UsageError(fmt::format("{}:{}:{}: column {} of the header has no parameter name", sets.source, line,
                                   field.column, field.column));
    }
    // emplace leaves an existing entry as it is, so `earlier` points at the first column with this
    // name.
    const auto [earlier, isNew] = seen.emplace(field.text, field.column);
    if (!isNew) {
      throw UsageError(fmt::format("{}:{}:{}: the parameter '{}' is given twice (also column {})", sets.source, line,
                                   field.column, field.text, earlier->second));
    }
    sets.names.push_back(field.text);
  }
  // The header's file line, which is past 1 when blank lines come first, is kept for the messages
  // of checkParameterNames.
  sets.headerLine = line;
}

void readSet(ParameterSets& sets, const std::vector<CsvField>& fields, std::size_t line) {
  // The width is checked first, since the lookup below indexes names by the field's column less
  // one.
  if (fields.size() != sets.names.size()) {
    throw UsageError(fmt::format("{}:{}: {} values where the header names {} parameters", sets.source, line,
                                 fields.size(), sets.names.size()));
  }
  std::vector<std::string> values;
  for (const CsvField& field : fields) {
    const std::string& name = sets.names[field.column - 1];
    if (field.text.empty()) {
      throw UsageError(fmt::format("{}:{}:{}: no value for '{}'", sets.source, line, field.column, name));
    }
    // The value is parsed only to refuse bad text; the parsed array is dropped and the text as
    // written is what the set keeps.
    try {
      parseParameterValue(field.text);
    } catch (const UsageError& e) {
      // The parser's message is wrapped with the file, line, column and parameter name.
      throw UsageError(fmt::format("{}:{}:{}: '{}': {}", sets.source, line, field.column, name, e.what()));
    }
    values.push_back(field.text);
  }
  sets.sets.push_back(std::move(values));
  sets.lines.push_back(line);
}

}  // namespace

std::vector<std::string> ParameterSets::assignments(std::size_t set) const {
  std::vector<std::string> result;
  // at() throws std::out_of_range for a set index past the end; each row has exactly one value per
  // name, as readSet refuses other widths, so names {gain, lim} with the row {"2", "[1 2]"} give
  // "gain=2" and "lim=[1 2]".
  for (std::size_t i = 0; i < names.size(); ++i) result.push_back(names[i] + "=" + sets.at(set)[i]);
  return result;
}

ParameterSets readParameterSets(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw UsageError(fmt::format("--sweep {}: cannot open the parameter sets", path.string()));
  ParameterSets sets;
  sets.source = path.string();
  std::string line;
  std::size_t number = 0;
  bool header = true;
  while (std::getline(in, line)) {
    ++number;
    // getline removes the '\n' only; the '\r' of a file with CRLF line ends is dropped here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (blank(line)) continue;
    const auto fields = fieldsOf(line, fmt::format("{}:{}", sets.source, number));
    // The first non-blank line is the header and every later non-blank line is one set.
    if (header) readHeader(sets, fields, number);
    else readSet(sets, fields, number);
    header = false;
  }
  // `header` still being true means the file held no line that was not blank.
  if (header) throw UsageError(fmt::format("{}: no header line naming the parameters", sets.source));
  if (sets.sets.empty())
    throw UsageError(fmt::format("{}: no parameter set (one row of values per set after the header)", sets.source));
  return sets;
}

void checkParameterNames(const ParameterSets& sets, std::span<const std::string> known, const std::string& owner) {
  for (std::size_t i = 0; i < sets.names.size(); ++i) {
    // The header may name the known parameters in any order; the first unknown name stops the
    // check.
    if (std::find(known.begin(), known.end(), sets.names[i]) != known.end()) continue;
    throw UsageError(fmt::format("{}:{}:{}: '{}' is not a parameter of {} (its parameters: {})", sets.source,
                                 sets.headerLine, i + 1, sets.names[i], owner, fmt::join(known, ", ")));
  }
  // Every missing name is gathered so one message lists them all, for example "the parameters a,
  // b".
  std::vector<std::string> missing;
  for (const std::string& name : known) {
    if (std::find(sets.names.begin(), sets.names.end(), name) == sets.names.end()) missing.push_back(name);
  }
  if (missing.empty()) return;
  throw UsageError(fmt::format("{}:{}: no column for the parameter{} {}: every run of {} needs a value for each",
                               sets.source, sets.headerLine, missing.size() > 1 ? "s" : "", fmt::join(missing, ", "),
                               owner));
}

}  // namespace tarvik::sim
