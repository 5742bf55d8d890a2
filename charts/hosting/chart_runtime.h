// The chart runtime's value services: host values from native scalars, import of a named host
// value with its class and size checked, the overflow diagnostic and the console print.
#pragma once

#include <string_view>

#include "array.h"
#include "host_services.h"

namespace tarvik::chart {

// Imports a 1x1 real value of exactly `expected` class, named `name` in the refusal.
double importScalar(const Array* value, std::string_view name, ArrayClass expected);

// Imports a 1x1 real value of any class that converts to double (numeric or logical).
double importAsDouble(const Array* value, std::string_view name);

// Reports a lossy conversion to an integer type; the step goes on.
void overflowDiagnostic(HostServices& host, std::string_view datum, std::string_view targetType);

void consolePrint(HostServices& host, std::string_view text);

inline bool isGeneratingCode(const Block& block) { return block.generatingCode; }
inline bool isCodeOrExternalMode(const Block& block) { return block.generatingCode || block.externalMode; }

}  // namespace tarvik::chart
