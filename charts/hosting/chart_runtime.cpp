// The chart runtime's value services.
#include "chart_runtime.h"

#include <fmt/format.h>

#include "chart_error.h"

namespace tarvik::chart {

namespace {

std::string shown(const Array* value) { return value ? value->describe() : std::string("no value"); }

}  // namespace

double importScalar(const Array* value, std::string_view name, ArrayClass expected) {
  if (!value || !value->isClass(expected) || !value->isScalar() || value->isComplex()) {
    throw ChartRuntimeError(fmt::format("Data '{}' must be a real 1x1 {} value; it was given a {}.", name,
                                        className(expected), shown(value)));
  }
  return value->numberAt(0);
}

double importAsDouble(const Array* value, std::string_view name) {
  const bool converts = value && (value->isNumeric() || value->isClass(ArrayClass::Logical));
  if (!converts || !value->isScalar() || value->isComplex()) {
    throw ChartRuntimeError(
        fmt::format("Data '{}' must be a real 1x1 numeric value; it was given a {}.", name, shown(value)));
  }
  return value->numberAt(0);
}

void overflowDiagnostic(const Block& block, std::string_view datum, std::string_view targetType, double value,
                        double result) {
  block.host->warning(fmt::format("Overflow in block '{}': {} converted to {} for '{}' gives {}.", block.path, value,
                                  targetType, datum, result));
}

void consolePrint(HostServices& host, std::string_view text) { host.print(text); }

}  // namespace tarvik::chart
