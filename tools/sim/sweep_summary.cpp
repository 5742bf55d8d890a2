// Writing a sweep's summary rows.
#include "sweep_summary.h"

#include <fmt/format.h>

#include "csv_fields.h"

namespace tarvik::sim {

namespace {

// Strips leading and trailing spaces, tabs, CR and LF, so an error text ending in a line feed
// loses it; text made only of these characters gives an empty string.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Every field after the first goes through here: a comma, then csvField's rendering, which keeps a
// value such as "[500, 600]" one quoted field.
void append(std::string& line, const std::string& field) {
  line += ',';
  line += csvField(field);
}

}  // namespace

SweepSummary::SweepSummary(std::vector<std::string> parameters, const RunColumns& columns)
    : parameters_(std::move(parameters)), states_(columns.states), outputs_(columns.outputs) {}

// Each state gets two adjacent columns, first: then entries:, in RunColumns::states order; row and
// lostRow fill fields in this same order.
std::string SweepSummary::header() const {
  std::string line = "job";
  for (const auto& name : parameters_) append(line, name);
  append(line, "input");
  append(line, "steps");
  for (const auto& state : states_) {
    append(line, "first:" + state);
    append(line, "entries:" + state);
  }
  for (const auto& output : outputs_) append(line, output);
  append(line, "warnings");
  append(line, "error");
  return line + '\n';
}

std::string SweepSummary::start(std::int64_t job, std::span<const std::string> values, const std::string& input) const {
  std::string line = fmt::format("{}", job);
  for (const auto& value : values) append(line, value);
  append(line, input);
  return line;
}

// The steps field is written even for a stopped run. The size checks leave a column empty when the
// result holds fewer states or outputs than the header names.
std::string SweepSummary::row(std::int64_t job, std::span<const std::string> values, const std::string& input,
                              const JobResult& result) const {
  std::string line = start(job, values, input);
  append(line, fmt::format("{}", result.steps));
  // A run stopped by an error has no final state or outputs to show: those columns stay empty.
  const bool whole = !result.error;
  for (std::size_t i = 0; i < states_.size(); ++i) {
    const bool known = whole && i < result.states.size();
    // A state never entered has no first step, so its first: cell is empty while its entries: cell
    // still shows the count, 0.
    const auto& first = known ? result.states[i].firstStep : std::nullopt;
    append(line, first ? fmt::format("{}", *first) : "");
    append(line, known ? fmt::format("{}", result.states[i].count) : "");
  }
  for (std::size_t i = 0; i < outputs_.size(); ++i)
    append(line, whole && i < result.outputs.size() ? result.outputs[i] : "");
  append(line, fmt::format("{}", result.warnings));
  append(line, result.error ? trimmed(*result.error) : "");
  return line + '\n';
}

// After the empty steps field, the loop adds two fields per state, one per output and one for
// warnings: with 2 states and 2 outputs that is 7 empty fields, so the row matches the header's
// width.
std::string SweepSummary::lostRow(std::int64_t job, std::span<const std::string> values, const std::string& input,
                                  const std::string& error) const {
  std::string line = start(job, values, input);
  append(line, "");
  for (std::size_t i = 0; i < states_.size() * 2 + outputs_.size() + 1; ++i) append(line, "");
  append(line, error);
  return line + '\n';
}

}  // namespace tarvik::sim
