// Host arrays: the values that cross mexFunction between the host and a block library.
// The host and every library compile this same type, so an array built on one side is read and
// destroyed on the other; it has no virtual functions so that no code of a library is needed to
// free it once that library has been unloaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::chart {

enum class ArrayClass : std::uint8_t { Double, Logical, UInt8, UInt16, Char, Struct, Cell };

std::string_view className(ArrayClass cls);

class Array {
 public:
  using Ptr = std::unique_ptr<Array>;

  static Ptr doubleScalar(double value);
  static Ptr doubleMatrix(std::size_t rows, std::size_t cols);
  // A real numeric or logical matrix filled with zeros.
  static Ptr numeric(ArrayClass cls, std::size_t rows, std::size_t cols);
  // A 1x1 value of a numeric or logical class; the value is converted as the class stores it.
  static Ptr scalar(ArrayClass cls, double value);
  static Ptr string(std::string_view text);
  static Ptr structMatrix(std::size_t rows, std::size_t cols, std::vector<std::string> fields);
  static Ptr cellColumn(std::size_t count);

  Ptr duplicate() const;

  ArrayClass arrayClass() const { return class_; }
  bool isClass(ArrayClass cls) const { return class_ == cls; }
  bool isText() const { return class_ == ArrayClass::Char; }
  bool isNumeric() const;
  bool isComplex() const { return !imaginary_.empty(); }
  std::size_t rows() const { return rows_; }
  std::size_t cols() const { return cols_; }
  std::size_t numel() const { return rows_ * cols_; }
  bool isEmpty() const { return numel() == 0; }
  bool isScalar() const { return rows_ == 1 && cols_ == 1; }
  // "1x4 double", as errors and listings show an array.
  std::string describe() const;

  // Numeric and logical element access, converted through double.
  double numberAt(std::size_t index) const;
  void setNumberAt(std::size_t index, double value);
  // The data address of a double matrix (nullptr for other classes).
  double* doubles();
  const double* doubles() const;
  // Gives the array an imaginary part (zeros), so that complex values can be offered and refused.
  void makeComplex();

  std::string text() const;
  // Copies the text into a bounded buffer with a terminating NUL; false when it is not text or
  // does not fit (the buffer then holds what fitted).
  bool copyText(char* buffer, std::size_t size) const;

  const std::vector<std::string>& fieldNames() const { return fields_; }
  const Array* field(std::size_t element, std::string_view name) const;
  void setField(std::size_t element, std::string_view name, Ptr value);

  const Array* cell(std::size_t index) const;
  void setCell(std::size_t index, Ptr value);

  // The host frees what a call leaves behind unless it was kept.
  void keepPersistent() { persistent_ = true; }
  bool isPersistent() const { return persistent_; }

 private:
  Array(ArrayClass cls, std::size_t rows, std::size_t cols);
  std::size_t fieldIndex(std::string_view name) const;

  ArrayClass class_;
  std::size_t rows_;
  std::size_t cols_;
  std::vector<double> reals_;
  std::vector<double> imaginary_;
  std::string chars_;
  std::vector<std::string> fields_;
  std::vector<Ptr> children_;
  bool persistent_ = false;
};

}  // namespace tarvik::chart
