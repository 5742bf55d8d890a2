// Writing and reading the driver's saved-state file.
#include "saved_state_file.h"

#include <cmath>
#include <fstream>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "csv_input.h"
#include "usage_error.h"

namespace tarvik::sim {

using chart::Array;
using chart::ArrayClass;
using nlohmann::json;
using ordered = nlohmann::ordered_json;

namespace {

// JSON has no NaN or infinities: they are written as the words the input CSV accepts.
ordered numberToJson(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return value;
}

ordered valueToJson(const Array& value) {
  if (value.numel() == 1) return numberToJson(value.numberAt(0));
  ordered rows = ordered::array();
  for (std::size_t r = 0; r < value.rows(); ++r) {
    ordered row = ordered::array();
    for (std::size_t c = 0; c < value.cols(); ++c) row.push_back(numberToJson(value.numberAt(c * value.rows() + r)));
    rows.push_back(row);
  }
  return rows;
}

ArrayClass classNamed(const std::string& name, const std::string& where) {
  static const std::map<std::string, ArrayClass> classes = {
      {"double", ArrayClass::Double}, {"uint8", ArrayClass::UInt8}, {"uint16", ArrayClass::UInt16},
      {"logical", ArrayClass::Logical}};
  const auto found = classes.find(name);
  if (found == classes.end()) throw UsageError(fmt::format("{}: unknown class '{}' (double, uint8, uint16 or logical)", where, name));
  return found->second;
}

double numberFromJson(const json& value, const std::string& where) {
  if (value.is_number()) return value.get<double>();
  if (value.is_string()) {
    if (const auto number = parseNumber(value.get<std::string>())) return *number;
  }
  throw UsageError(fmt::format("{}: {} is not a number", where, value.dump()));
}

// The value a class can hold exactly; anything else would be changed by storing it.
void requireHeld(ArrayClass cls, double value, const std::string& where) {
  const double high = cls == ArrayClass::UInt8 ? 255 : cls == ArrayClass::UInt16 ? 65535 : cls == ArrayClass::Logical ? 1 : 0;
  if (cls != ArrayClass::Double && !(value >= 0 && value <= high && value == std::floor(value))) {
    throw UsageError(fmt::format("{}: {} does not fit the class {}", where, value, chart::className(cls)));
  }
}

Array::Ptr valueFromJson(const json& value, ArrayClass cls, const std::string& where) {
  if (!value.is_array()) {
    const double number = numberFromJson(value, where);
    requireHeld(cls, number, where);
    return Array::scalar(cls, number);
  }
  const std::size_t rows = value.size();
  const std::size_t cols = rows == 0 ? 0 : (value[0].is_array() ? value[0].size() : 1);
  auto matrix = Array::numeric(cls, rows, cols);
  for (std::size_t r = 0; r < rows; ++r) {
    const json& row = value[r];
    if (!row.is_array() || row.size() != cols) throw UsageError(fmt::format("{}: rows of different lengths", where));
    for (std::size_t c = 0; c < cols; ++c) {
      const double number = numberFromJson(row[c], where);
      requireHeld(cls, number, where);
      matrix->setNumberAt(c * rows + r, number);
    }
  }
  return matrix;
}

}  // namespace

void writeSavedRun(const SavedRun& run, const std::filesystem::path& path) {
  ordered document = {{"library", run.model}, {"step", run.step}, {"blocks", ordered::array()}};
  for (const auto& block : run.blocks) {
    ordered cells = ordered::array();
    for (const auto& cell : block.cells) {
      cells.push_back({{"name", cell.name}, {"class", chart::className(cell.value->arrayClass())}, {"value", valueToJson(*cell.value)}});
    }
    document["blocks"].push_back({{"chart", block.chart}, {"cells", cells}});
  }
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
    document = json::parse(in);
  } catch (const json::exception& e) {
    throw UsageError(fmt::format("{}: not a saved state: {}", file, e.what()));
  }
  try {
    SavedRun run;
    run.model = document.at("library").get<std::string>();
    run.step = document.at("step").get<long>();
    for (const json& block : document.at("blocks")) {
      SavedBlock saved;
      saved.chart = block.at("chart").get<int>();
      std::size_t entry = 0;
      for (const json& cell : block.at("cells")) {
        ++entry;
        const std::string name = cell.at("name").get<std::string>();
        const std::string where = fmt::format("{}: chart {}, entry {} ('{}')", file, saved.chart, entry, name);
        const ArrayClass cls = classNamed(cell.at("class").get<std::string>(), where);
        saved.cells.push_back({name, valueFromJson(cell.at("value"), cls, where)});
      }
      run.blocks.push_back(std::move(saved));
    }
    return run;
  } catch (const json::exception& e) {
    throw UsageError(fmt::format("{}: not a saved state: {}", file, e.what()));
  }
}

}  // namespace tarvik::sim
