// Host arrays: construction, conversion and element access.
#include "array.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

namespace tarvik::chart {

namespace {

// Stores a double the way an integer class would: rounded, saturated, NaN as 0.
double storedAs(ArrayClass cls, double value) {
  auto saturate = [&](double high) {
    if (std::isnan(value)) return 0.0;
    const double rounded = std::round(value);
    if (rounded < 0.0) return 0.0;
    if (rounded > high) return high;
    return rounded;
  };
  switch (cls) {
    case ArrayClass::Logical: return (value != 0.0 && !std::isnan(value)) ? 1.0 : 0.0;
    case ArrayClass::UInt8: return saturate(255.0);
    case ArrayClass::UInt16: return saturate(65535.0);
    default: return value;
  }
}

}  // namespace

std::string_view className(ArrayClass cls) {
  switch (cls) {
    case ArrayClass::Double: return "double";
    case ArrayClass::Logical: return "logical";
    case ArrayClass::UInt8: return "uint8";
    case ArrayClass::UInt16: return "uint16";
    case ArrayClass::Char: return "char";
    case ArrayClass::Struct: return "struct";
    case ArrayClass::Cell: return "cell";
  }
  return "unknown";
}

Array::Array(ArrayClass cls, std::size_t rows, std::size_t cols) : class_(cls), rows_(rows), cols_(cols) {}

Array::Ptr Array::doubleScalar(double value) {
  auto array = doubleMatrix(1, 1);
  array->reals_[0] = value;
  return array;
}

Array::Ptr Array::doubleMatrix(std::size_t rows, std::size_t cols) { return numeric(ArrayClass::Double, rows, cols); }

Array::Ptr Array::numeric(ArrayClass cls, std::size_t rows, std::size_t cols) {
  if (cls == ArrayClass::Char || cls == ArrayClass::Struct || cls == ArrayClass::Cell) {
    throw std::invalid_argument(fmt::format("a {} array is not numeric", className(cls)));
  }
  Ptr array(new Array(cls, rows, cols));
  array->reals_.assign(rows * cols, 0.0);
  return array;
}

Array::Ptr Array::scalar(ArrayClass cls, double value) {
  auto array = numeric(cls, 1, 1);
  array->setNumberAt(0, value);
  return array;
}

Array::Ptr Array::string(std::string_view text) {
  Ptr array(new Array(ArrayClass::Char, text.empty() ? 0 : 1, text.size()));
  array->chars_ = std::string(text);
  return array;
}

Array::Ptr Array::structMatrix(std::size_t rows, std::size_t cols, std::vector<std::string> fields) {
  Ptr array(new Array(ArrayClass::Struct, rows, cols));
  array->fields_ = std::move(fields);
  array->children_.resize(rows * cols * array->fields_.size());
  return array;
}

Array::Ptr Array::cellColumn(std::size_t count) {
  Ptr array(new Array(ArrayClass::Cell, count, 1));
  array->children_.resize(count);
  return array;
}

Array::Ptr Array::duplicate() const {
  Ptr copy(new Array(class_, rows_, cols_));
  copy->reals_ = reals_;
  copy->imaginary_ = imaginary_;
  copy->chars_ = chars_;
  copy->fields_ = fields_;
  copy->children_.reserve(children_.size());
  for (const auto& child : children_) copy->children_.push_back(child ? child->duplicate() : nullptr);
  return copy;
}

bool Array::isNumeric() const {
  return class_ == ArrayClass::Double || class_ == ArrayClass::UInt8 || class_ == ArrayClass::UInt16;
}

std::string Array::describe() const {
  return fmt::format("{}x{} {}{}", rows_, cols_, isComplex() ? "complex " : "", className(class_));
}

double Array::numberAt(std::size_t index) const {
  if (index >= reals_.size()) {
    throw std::out_of_range(fmt::format("element {} of a {} array", index + 1, describe()));
  }
  return reals_[index];
}

void Array::setNumberAt(std::size_t index, double value) {
  if (index >= reals_.size()) {
    throw std::out_of_range(fmt::format("element {} of a {} array", index + 1, describe()));
  }
  reals_[index] = storedAs(class_, value);
}

double* Array::doubles() { return class_ == ArrayClass::Double ? reals_.data() : nullptr; }
const double* Array::doubles() const { return class_ == ArrayClass::Double ? reals_.data() : nullptr; }

void Array::makeComplex() {
  if (isNumeric()) imaginary_.assign(reals_.size(), 0.0);
}

std::string Array::text() const { return chars_; }

bool Array::copyText(char* buffer, std::size_t size) const {
  if (size == 0) return false;
  if (!isText()) {
    buffer[0] = '\0';
    return false;
  }
  const std::size_t count = std::min(size - 1, chars_.size());
  std::memcpy(buffer, chars_.data(), count);
  buffer[count] = '\0';
  return count == chars_.size();
}

std::size_t Array::fieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i] == name) return i;
  }
  return fields_.size();
}

const Array* Array::field(std::size_t element, std::string_view name) const {
  const std::size_t index = fieldIndex(name);
  if (class_ != ArrayClass::Struct || index == fields_.size() || element >= numel()) return nullptr;
  return children_[element * fields_.size() + index].get();
}

void Array::setField(std::size_t element, std::string_view name, Ptr value) {
  std::size_t index = fieldIndex(name);
  if (class_ != ArrayClass::Struct || element >= numel()) {
    throw std::out_of_range(fmt::format("field '{}' of element {} of a {} array", name, element + 1, describe()));
  }
  if (index == fields_.size()) {
    // A new field: widen every element's row of fields.
    std::vector<Ptr> widened;
    widened.reserve(numel() * (fields_.size() + 1));
    for (std::size_t e = 0; e < numel(); ++e) {
      for (std::size_t f = 0; f < fields_.size(); ++f) widened.push_back(std::move(children_[e * fields_.size() + f]));
      widened.push_back(nullptr);
    }
    fields_.emplace_back(name);
    children_ = std::move(widened);
  }
  children_[element * fields_.size() + index] = std::move(value);
}

const Array* Array::cell(std::size_t index) const {
  if (class_ != ArrayClass::Cell || index >= children_.size()) return nullptr;
  return children_[index].get();
}

void Array::setCell(std::size_t index, Ptr value) {
  if (class_ != ArrayClass::Cell || index >= children_.size()) {
    throw std::out_of_range(fmt::format("cell {} of a {} array", index + 1, describe()));
  }
  children_[index] = std::move(value);
}

}  // namespace tarvik::chart
