// Named host calls made by a block library.
#include "host_calls.h"

#include <fmt/format.h>

#include "chart_error.h"

namespace tarvik::chart {

std::string lastHostError(HostServices& host) {
  Array::Ptr text;
  if (!host.call("lasterr", 1, &text, 0, nullptr) || !text || !text->isText()) return {};
  return text->text();
}

std::vector<Array::Ptr> callHostOrRaise(HostServices& host, std::string_view function, int outputCount,
                                        std::initializer_list<const Array*> inputs) {
  std::vector<Array::Ptr> outputs(static_cast<std::size_t>(outputCount));
  const std::vector<const Array*> arguments(inputs);
  if (!host.call(function, outputCount, outputs.data(), static_cast<int>(arguments.size()), arguments.data())) {
    std::string text = lastHostError(host);
    if (text.empty()) text = fmt::format("Error calling host function '{}'.", function);
    raise(std::move(text));
  }
  return outputs;
}

void echoAssignment(HostServices& host, std::string_view name, double value) {
  // The backslash and the n stay as two characters: the host's print makes them a line break.
  const auto line = Array::string(fmt::format("{} =\\n", name));
  callHostOrRaise(host, "fprintf", 0, {line.get()});
  const auto shown = Array::doubleScalar(value);
  callHostOrRaise(host, "disp", 0, {shown.get()});
}

}  // namespace tarvik::chart
