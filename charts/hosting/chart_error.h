// The error that ends the current host call: raised anywhere in a block library, caught once at
// mexFunction and handed to the host with its text. Control never returns to the chart code.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace tarvik::chart {

class ChartError : public std::runtime_error {
 public:
  explicit ChartError(std::string text) : std::runtime_error(std::move(text)) {}
};

// An error of the chart runtime's own services (a refused import): the host shows it after the
// library's current error prefix, which the chart sets while it reads its parameters.
class ChartRuntimeError : public ChartError {
 public:
  using ChartError::ChartError;
};

[[noreturn]] inline void raise(std::string text) { throw ChartError(std::move(text)); }

// Error from a format: the text is formatted, then the call ends.
template <typename... Args>
[[noreturn]] void raiseFormatted(fmt::format_string<Args...> format, Args&&... args) {
  throw ChartError(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace tarvik::chart
