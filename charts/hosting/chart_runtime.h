// The chart runtime's value services: host values from native scalars, import of a named host
// value with its class and size checked, the overflow diagnostic and the console print.
#pragma once

#include <string_view>

#include "array.h"
#include "host_services.h"

namespace tarvik::chart {

// Both imports raise a ChartRuntimeError, shown after the library's error prefix.
// Imports a 1x1 real value of exactly `expected` class, named `name` in the refusal.
double importScalar(const Array* value, std::string_view name, ArrayClass expected);

// Imports a 1x1 real value of any class that converts to double (numeric or logical).
double importAsDouble(const Array* value, std::string_view name);

// Reports, as a host warning naming the block, a lossy conversion of `value` to an integer type
// that gave `result`; the step goes on.
void overflowDiagnostic(const Block& block, std::string_view datum, std::string_view targetType, double value,
                        double result);

void consolePrint(HostServices& host, std::string_view text);

inline bool isGeneratingCode(const Block& block) { return block.generatingCode; }
inline bool isCodeOrExternalMode(const Block& block) { return block.generatingCode || block.externalMode; }

}  // namespace tarvik::chart
