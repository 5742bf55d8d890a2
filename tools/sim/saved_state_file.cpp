// Writing and reading the driver's saved-state file.
#include "saved_state_file.h"

#include <cmath>
#include <fstream>
#include <map>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "number_text.h"
#include "run_bounds.h"
#include "usage_error.h"

namespace tarvik::sim {

using chart::Array;
using chart::ArrayClass;
using nlohmann::json;
using ordered = nlohmann::ordered_json;

namespace {

// JSON has no NaN or infinities: they are written as the words the input CSV accepts.
ordered numberToJson(double value) {
  // The words "nan", "inf" and "-inf" come back through numberFromJson, which takes a text when
  // parseNumber reads a number from it.
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return value;
}

ordered valueToJson(const Array& value) {
  // A value of one element is written as a bare number, which valueFromJson reads back as a scalar
  // rather than a list.
  if (value.numel() == 1) return numberToJson(value.numberAt(0));
  ordered rows = ordered::array();
  for (std::size_t r = 0; r < value.rows(); ++r) {
    ordered row = ordered::array();
    // Elements are stored column by column, so zero-based row r, column c sits at c x rows + r: in
    // a 2 x 3 matrix, row 1, column 2 is index 5. Each written row gathers one element from every
    // column.
    for (std::size_t c = 0; c < value.cols(); ++c) row.push_back(numberToJson(value.numberAt(c * value.rows() + r)));
    rows.push_back(row);
  }
  return rows;
}

// A value as an error message shows it: a number or text as written, a list or an object only by
// its kind and size, so that a message stays short however large or deep the value is.
std::string shown(const json& value) {
  constexpr std::size_t kLongest = 40;
  if (value.is_array()) return value.empty() ? "[]" : fmt::format("a list of {}", value.size());
  if (value.is_object()) return value.empty() ? "{}" : fmt::format("an object of {} members", value.size());
  // Numbers, texts, booleans and null are shown as their JSON text, cut after 40 characters with
  // "..." appended.
  std::string text = value.dump();
  if (text.size() > kLongest) text = text.substr(0, kLongest) + "...";
  return text;
}

const json& member(const json& object, const char* key, const std::string& where) {
  const auto found = object.find(key);
  // Returns a reference into `object`, good only while it lives; a missing key throws, naming
  // where it was looked for.
  if (found == object.end()) throw UsageError(fmt::format("{}: no \"{}\"", where, key));
  return *found;
}

std::string textMember(const json& object, const char* key, const std::string& where) {
  const json& value = member(object, key, where);
  if (!value.is_string()) throw UsageError(fmt::format("{}: \"{}\": {} is not a text", where, key, shown(value)));
  return value.get<std::string>();
}

// A JSON integer from `low` to `high`; a fraction, an exponent or a text is not one, even when it
// has a whole value, since the driver never writes one that way.
std::optional<std::int64_t> wholeNumber(const json& value, std::int64_t low, std::int64_t high) {
  // nlohmann keeps non-negative integers as unsigned; comparing with high before the cast stops a
  // value past the int64 range, such as 18446744073709551615, from wrapping to -1 and passing.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(high)) return std::nullopt;
    const auto result = static_cast<std::int64_t>(number);
    return result >= low ? std::optional(result) : std::nullopt;
  }
  // A float such as 3.0 is no integer here and is refused, as are texts, booleans and null.
  if (!value.is_number_integer()) return std::nullopt;
  const auto number = value.get<std::int64_t>();
  return number >= low && number <= high ? std::optional(number) : std::nullopt;
}

ArrayClass classNamed(const std::string& name, const std::string& where) {
  // Built once, on the first call; any other class name is refused, and the message lists the
  // four.
  static const std::map<std::string, ArrayClass> classes = {{"double", ArrayClass::Double},
                                                            {"uint8", ArrayClass::UInt8},
                                                            {"uint16", ArrayClass::UInt16},
                                                            {"logical", ArrayClass::Logical}};
  const auto found = classes.find(name);
  if (found == classes.end())
    throw UsageError(fmt::format("{}: unknown class '{}' (double, uint8, uint16 or logical)", where, name));
  return found->second;
}

double numberFromJson(const json& value, const std::string& where) {
  // A JSON number of any kind is taken as a double; otherwise, only a text that parseNumber reads
  // is a number.
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    if (const auto number = parseNumber(value.get<std::string>())) return *number;
  }
  throw UsageError(fmt::format("{}: {} is not a number", where, shown(value)));
}

// The value a class can hold exactly; anything else would be changed by storing it.
void requireHeld(ArrayClass cls, double value, const std::string& where) {
  const double high = cls == ArrayClass::UInt8     ? 255
                      : cls == ArrayClass::UInt16  ? 65535
                      : cls == ArrayClass::Logical ? 1
                                                   : 0;
  // Double takes any number, so its high of 0 is never used; the others need a whole number from 0
  // to their high: uint8 refuses 256 and 2.5, and NaN fails every comparison and is refused.
  if (cls != ArrayClass::Double && !(value >= 0 && value <= high && value == std::floor(value))) {
    throw UsageError(fmt::format("{}: {} does not fit the class {}", where, value, chart::className(cls)));
  }
}

Array::Ptr valueFromJson(const json& value, ArrayClass cls, const std::string& where) {
  // Anything but a list is one number, stored as a scalar of the cell's class.
  if (!value.is_array()) {
    const double number = numberFromJson(value, where);
    requireHeld(cls, number, where);
    return Array::scalar(cls, number);
  }
  const std::size_t rows = value.size();
  // The first row sets the width; [] gives a 0 x 0 matrix, and a flat list like [1, 2] gets width
  // 1 but is then refused, since its rows are not lists.
  const std::size_t cols = rows == 0 ? 0 : (value[0].is_array() ? value[0].size() : 1);
  auto matrix = Array::numeric(cls, rows, cols);
  for (std::size_t r = 0; r < rows; ++r) {
    const json& row = value[r];
    // Every row, the first included, must be a list of exactly cols numbers.
    if (!row.is_array() || row.size() != cols) throw UsageError(fmt::format("{}: rows of different lengths", where));
    for (std::size_t c = 0; c < cols; ++c) {
      const double number = numberFromJson(row[c], where);
      requireHeld(cls, number, where);
      // Same column-by-column index as valueToJson, so a matrix reads back in the layout it was
      // written in.
      matrix->setNumberAt(c * rows + r, number);
    }
  }
  return matrix;
}

// A block's "parameters": each named once, with a number or a matrix of numbers.
std::vector<SavedParameter> parametersFromJson(const json& parameters, const std::string& where, int chart) {
  // Parameter values are always read as Double; each name is compared with every earlier one, and
  // a repeat is refused, naming the first's position.
  if (!parameters.is_array())
    throw UsageError(fmt::format("{}: \"parameters\": {} is not a list", where, shown(parameters)));
  std::vector<SavedParameter> result;
  for (std::size_t entry = 0; entry < parameters.size(); ++entry) {
    const json& parameter = parameters[entry];
    // Positions in messages count from 1.
    const std::string at = fmt::format("{}, parameter {}", where, entry + 1);
    if (!parameter.is_object())
      throw UsageError(fmt::format("{}: {} is not an object with \"name\" and \"value\"", at, shown(parameter)));
    const std::string name = textMember(parameter, "name", at);
    const std::string named = fmt::format("{} ('{}')", at, name);
    for (std::size_t earlier = 0; earlier < result.size(); ++earlier) {
      if (result[earlier].name == name) {
        throw UsageError(fmt::format("{}: chart {} names it already as parameter {}", named, chart, earlier + 1));
      }
    }
    result.push_back({name, valueFromJson(member(parameter, "value", named), ArrayClass::Double, named)});
  }
  return result;
}

}  // namespace

void writeSavedRun(const SavedRun& run, const std::filesystem::path& path) {
  // ordered_json keeps keys in insertion order, so each file lists library, step and blocks, and
  // each block lists chart, parameters and cells, in that order; the model name goes under
  // "library", where readSavedRun looks for it.
  ordered document = {{"library", run.model}, {"step", run.step}, {"blocks", ordered::array()}};
  for (const auto& block : run.blocks) {
    ordered cells = ordered::array();
    for (const auto& cell : block.cells) {
      cells.push_back({{"name", cell.name},
                       {"class", chart::className(cell.value->arrayClass())},
                       {"value", valueToJson(*cell.value)}});
    }
    ordered entry = {{"chart", block.chart}};
    // Parameters are written only when the block has them, so a block read from a file without
    // them is written back without them too.
    if (block.parameters) {
      ordered parameters = ordered::array();
      for (const auto& parameter : *block.parameters)
        parameters.push_back({{"name", parameter.name}, {"value", valueToJson(*parameter.value)}});
      entry["parameters"] = parameters;
    }
    entry["cells"] = cells;
    document["blocks"].push_back(entry);
  }
  // The whole document is built before the file is opened; a path that cannot be opened for
  // writing throws a UsageError naming it.
  std::ofstream out(path);
  if (!out) throw UsageError(fmt::format("{}: cannot write the saved state", path.string()));
  out << document.dump(2) << '\n';
}

SavedRun readSavedRun(const std::filesystem::path& path) {
  const std::string file = path.string();
  std::ifstream in(path);
  if (!in) throw UsageError(fmt::format("{}: cannot open the saved state", file));
  json document;
  try {
    // parse reads the whole stream; a JSON syntax error becomes a UsageError that names the file
    // and keeps the library's own message.
    document = json::parse(in);
  } catch (const json::exception& e) {
    throw UsageError(fmt::format("{}: not a saved state: {}", file, e.what()));
  }
  if (!document.is_object()) {
    throw UsageError(fmt::format("{}: not a saved state: {} is not an object with \"library\", \"step\" and \"blocks\"",
                                 file, shown(document)));
  }
  SavedRun run;
  run.model = textMember(document, "library", file);
  const json& step = member(document, "step", file);
  // The step may be 0, unlike a chart number, which starts at 1.
  const auto stepNumber = wholeNumber(step, 0, kMostSteps);
  if (!stepNumber) {
    throw UsageError(fmt::format("{}: \"step\": {} is not a step number (a whole number from 0 to {})", file,
                                 shown(step), kMostSteps));
  }
  run.step = *stepNumber;
  const json& blocks = member(document, "blocks", file);
  if (!blocks.is_array() || blocks.empty()) {
    throw UsageError(fmt::format("{}: \"blocks\": {} is not a list of one or more blocks", file, shown(blocks)));
  }
  for (std::size_t index = 0; index < blocks.size(); ++index) {
    const json& block = blocks[index];
    const std::string where = fmt::format("{}: \"blocks\" entry {}", file, index + 1);
    if (!block.is_object())
      throw UsageError(fmt::format("{}: {} is not an object with \"chart\" and \"cells\"", where, shown(block)));
    const json& chart = member(block, "chart", where);
    // Checked against 1 to kMostCharts before it is cast to int below.
    const auto chartNumber = wholeNumber(chart, 1, kMostCharts);
    if (!chartNumber) {
      throw UsageError(fmt::format("{}: \"chart\": {} is not a chart number (a whole number from 1 to {})", where,
                                   shown(chart), kMostCharts));
    }
    SavedBlock saved;
    saved.chart = static_cast<int>(*chartNumber);
    // Each chart number may appear once; the message names the earlier entry, counted from 1.
    for (std::size_t earlier = 0; earlier < run.blocks.size(); ++earlier) {
      if (run.blocks[earlier].chart == saved.chart) {
        throw UsageError(fmt::format("{}: chart {} was already given by entry {}", where, saved.chart, earlier + 1));
      }
    }
    // An absent "parameters" leaves the optional empty, while an empty list gives an empty vector;
    // writeSavedRun keeps the two apart.
    if (const auto parameters = block.find("parameters"); parameters != block.end()) {
      // Parameter messages name the chart rather than the entry's position.
      saved.parameters = parametersFromJson(*parameters, fmt::format("{}: chart {}", file, saved.chart), saved.chart);
    }
    const json& cells = member(block, "cells", where);
    if (!cells.is_array()) throw UsageError(fmt::format("{}: \"cells\": {} is not a list", where, shown(cells)));
    for (std::size_t entry = 0; entry < cells.size(); ++entry) {
      const json& cell = cells[entry];
      const std::string cellWhere = fmt::format("{}: chart {}, entry {}", file, saved.chart, entry + 1);
      if (!cell.is_object()) {
        throw UsageError(
            fmt::format("{}: {} is not an object with \"name\", \"class\" and \"value\"", cellWhere, shown(cell)));
      }
      const std::string name = textMember(cell, "name", cellWhere);
      const std::string named = fmt::format("{} ('{}')", cellWhere, name);
      // The class is read before the value, because valueFromJson checks each number against it.
      const ArrayClass cls = classNamed(textMember(cell, "class", named), named);
      saved.cells.push_back({name, valueFromJson(member(cell, "value", named), cls, named)});
    }
    run.blocks.push_back(std::move(saved));
  }
  return run;
}

}  // namespace tarvik::sim
