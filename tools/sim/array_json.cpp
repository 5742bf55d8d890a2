// Arrays shown as JSON: a scalar as a number, a matrix as rows, text as a string, a struct as an
// object (or a list of them), a cell array as a list; NaN and infinities as words.
#include "array_json.h"

#include <cmath>

namespace tarvik::sim {

using chart::Array;
using chart::ArrayClass;
using nlohmann::json;

namespace {

json number(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return value;
}

json element(const Array& value, std::size_t index) {
  if (value.isClass(ArrayClass::Struct)) {
    json object = json::object();
    for (const auto& field : value.fieldNames()) object[field] = arrayToJson(value.field(index, field));
    return object;
  }
  if (value.isClass(ArrayClass::Cell)) return arrayToJson(value.cell(index));
  return number(value.numberAt(index));
}

}  // namespace

json arrayToJson(const Array* value) {
  if (!value) return nullptr;
  if (value->isText()) return value->text();
  if (value->isScalar()) return element(*value, 0);
  json rows = json::array();
  if (value->isClass(ArrayClass::Struct) || value->isClass(ArrayClass::Cell) || value->rows() <= 1) {
    for (std::size_t i = 0; i < value->numel(); ++i) rows.push_back(element(*value, i));
    return rows;
  }
  for (std::size_t r = 0; r < value->rows(); ++r) {
    json row = json::array();
    for (std::size_t c = 0; c < value->cols(); ++c) row.push_back(element(*value, c * value->rows() + r));
    rows.push_back(row);
  }
  return rows;
}

}  // namespace tarvik::sim
