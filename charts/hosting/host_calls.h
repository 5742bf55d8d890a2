// Named host calls made by a block library, with the failure rule of the hosting contract: a
// failed call ends the current method with the host's last error text.
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

#include "array.h"
#include "host_services.h"

namespace tarvik::chart {

// Calls `function`; on failure raises "lasterr"'s text, or "Error calling host function '<name>'."
// when the host has none. Returns the outputs asked for (entries may be null).
std::vector<Array::Ptr> callHostOrRaise(HostServices& host, std::string_view function, int outputCount,
                                        std::initializer_list<const Array*> inputs);

// The echo trace of an assignment: "<name> =" and a line break through "fprintf", then the value
// through "disp".
void echoAssignment(HostServices& host, std::string_view name, double value);

// The host's last error text, empty when it has none or cannot say.
std::string lastHostError(HostServices& host);

}  // namespace tarvik::chart
