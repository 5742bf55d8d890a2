// Setting a run's dialog parameters.
#include "run_parameters.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "parameter_value.h"
#include "usage_error.h"

namespace tarvik::sim {

using chart::Array;

namespace {

// One --param split at its first '=': the whole text for messages, and the name and value taken
// from it.
struct Assignment {
  std::string text;  // as given, "NAME=VALUE"
  std::string name;
  std::string value;
};

// Splits each given text at its first '='. "a=b=c" gives the name a and the value "b=c", and a
// text with no '=' is refused at once. Names are checked later by the callers.
std::vector<Assignment> splitAssignments(std::span<const std::string> given) {
  std::vector<Assignment> result;
  for (const std::string& text : given) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) throw UsageError(fmt::format("--param {}: expected NAME=VALUE", text));
    result.push_back({text, text.substr(0, equals), text.substr(equals + 1)});
  }
  return result;
}

// Returns "its parameters: none" for a chart without parameters, which is the wording the valve
// case expects.
std::string validNames(const std::vector<std::string>& names) {
  if (names.empty()) return "its parameters: none";
  return fmt::format("its parameters: {}", fmt::join(names, ", "));
}

// The assignments a rule refuses, as the command line gave them, and their names once each.
struct Refused {
  std::string options;
  std::vector<std::string> names;

  std::string quotedNames() const {
    std::vector<std::string> quoted;
    for (const auto& name : names) quoted.push_back("'" + name + "'");
    return fmt::format("{}", fmt::join(quoted, ", "));
  }
};

// Gathers every assignment the rule refuses, in the order given, with each name recorded once in
// first-seen order; returns nullopt when none is refused. For example, debitMaxi=1000,
// volumeMini=50, volumeMini=50, debitMaxi=2000 keeps all four options and the names debitMaxi,
// volumeMini.
template <typename Rule>
std::optional<Refused> refusedBy(const std::vector<Assignment>& assignments, Rule refuses) {
  Refused refused;
  std::vector<std::string> options;
  for (const Assignment& assignment : assignments) {
    if (!refuses(assignment)) continue;
    options.push_back("--param " + assignment.text);
    if (std::find(refused.names.begin(), refused.names.end(), assignment.name) == refused.names.end())
      refused.names.push_back(assignment.name);
  }
  if (options.empty()) return std::nullopt;
  refused.options = fmt::format("{}", fmt::join(options, " "));
  return refused;
}

// Every name that no parameter has, in one message.
void refuseUnknown(const std::vector<Assignment>& assignments, const std::vector<std::string>& known,
                   const std::string& owner) {
  const auto unknown = refusedBy(assignments, [&](const Assignment& assignment) {
    return std::find(known.begin(), known.end(), assignment.name) == known.end();
  });
  if (!unknown) return;
  // Switches the sentence to the plural form when more than one distinct name is refused.
  const bool several = unknown->names.size() > 1;
  throw UsageError(fmt::format("{}: {} {} of {} ({})", unknown->options, unknown->quotedNames(),
                               several ? "are not parameters" : "is not a parameter", owner, validNames(known)));
}

// Every name given more than once, in one message: which of two values was meant is not guessed.
void refuseRepeated(const std::vector<Assignment>& assignments) {
  std::map<std::string, int> counts;
  // All names are counted before the rule runs, so the first of two occurrences is refused as
  // well, not only the later one.
  for (const Assignment& assignment : assignments) ++counts[assignment.name];
  const auto repeated =
      refusedBy(assignments, [&](const Assignment& assignment) { return counts[assignment.name] > 1; });
  if (!repeated) return;
  throw UsageError(fmt::format("{}: {} {} given more than once; give each parameter once", repeated->options,
                               repeated->quotedNames(), repeated->names.size() > 1 ? "are each" : "is"));
}

// Values are equal when they have the same shape and every element compares equal. Two NaNs also
// count as equal, so giving a saved NaN again is not reported as a change; 0.0 and -0.0 compare
// equal too.
bool sameValue(const Array& a, const Array& b) {
  if (a.rows() != b.rows() || a.cols() != b.cols()) return false;
  for (std::size_t i = 0; i < a.numel(); ++i) {
    const double x = a.numberAt(i);
    const double y = b.numberAt(i);
    if (x != y && !(std::isnan(x) && std::isnan(y))) return false;
  }
  return true;
}

// The saved value of each parameter, by slot; none for a slot its block's entry does not hold.
std::vector<const Array*> savedValues(const Diagram& diagram, const std::vector<ParameterSlot>& slots,
                                      const SavedRun& saved, const std::string& file) {
  std::vector<const Array*> values(slots.size(), nullptr);
  for (const SavedBlock& block : saved.blocks) {
    if (!block.parameters) continue;
    // The chart's block index is dereferenced unchecked, so every saved block's chart must be one
    // the diagram has.
    const std::size_t b = *diagram.blockOfChart(block.chart);
    // The names this block's slots take in a saved file, listed when a saved entry matches none of
    // them.
    std::vector<std::string> own;
    for (const ParameterSlot& slot : slots) {
      if (slot.block == b) own.push_back(slot.datum);
    }
    for (std::size_t entry = 0; entry < block.parameters->size(); ++entry) {
      const SavedParameter& parameter = (*block.parameters)[entry];
      const auto slot = std::find_if(slots.begin(), slots.end(), [&](const ParameterSlot& candidate) {
        return candidate.block == b && candidate.datum == parameter.name;
      });
      if (slot == slots.end()) {
        throw UsageError(fmt::format("{}: chart {}, parameter {}: '{}' is not a parameter of {} chart {} ({})", file,
                                     block.chart, entry + 1, parameter.name, diagram.model(), block.chart,
                                     validNames(own)));
      }
      // Stores a pointer into `saved`, so the result is valid only while `saved` lives.
      values[static_cast<std::size_t>(slot - slots.begin())] = parameter.value.get();
    }
  }
  return values;
}

// True when any saved block has no parameters entry; false when nothing is being restored.
bool savedWithoutParameters(const SavedRun* saved) {
  return saved && std::any_of(saved->blocks.begin(), saved->blocks.end(),
                              [](const SavedBlock& block) { return !block.parameters; });
}

}  // namespace

// The steps run in a fixed order: names are checked, values are parsed, saved values are merged
// and missing ones are reported. Every refusal is thrown before the loop that sets values, so a
// refused call leaves the diagram's parameters unchanged.
std::vector<ParameterChange> setRunParameters(Diagram& diagram, std::span<const std::string> given,
                                              const SavedRun* saved, const std::string& savedFile, bool required) {
  const std::vector<ParameterSlot> slots = diagram.parameters();
  std::vector<std::string> known;
  for (const ParameterSlot& slot : slots) known.push_back(slot.name);
  const auto assignments = splitAssignments(given);
  refuseUnknown(assignments, known, diagram.title());
  refuseRepeated(assignments);

  std::vector<Array::Ptr> values(slots.size());
  for (const Assignment& assignment : assignments) {
    // The name is always found, because refuseUnknown has already refused every name missing from
    // `known`.
    const auto slot = static_cast<std::size_t>(std::find(known.begin(), known.end(), assignment.name) - known.begin());
    try {
      values[slot] = parseParameterValue(assignment.value);
    } catch (const UsageError& e) {
      // The parse error is wrapped with the --param text, so the message shows which option held
      // the bad value.
      throw UsageError(fmt::format("--param {}: {}", assignment.text, e.what()));
    }
  }
  // With no saved state, every slot has no kept value, so only --param can fill a slot.
  const auto kept = saved ? savedValues(diagram, slots, *saved, savedFile) : std::vector<const Array*>(slots.size());

  std::vector<ParameterChange> changes;
  std::vector<std::string> missing;
  // For a saved debitMaxi of 1000 given as 2000, the change is recorded as "debitMaxi 1000 ->
  // 2000". A given value equal to the saved one is not recorded, and a slot not given takes its
  // saved value.
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (values[i] && kept[i] && !sameValue(*values[i], *kept[i]))
      changes.push_back({slots[i].name, parameterText(*kept[i]), parameterText(*values[i])});
    if (!values[i] && kept[i]) values[i] = kept[i]->duplicate();
    if (!values[i]) missing.push_back(slots[i].name);
  }
  // When `required` is false, slots with no value are simply left unset, with no error.
  if (required && !missing.empty()) {
    std::string why;
    // A state without parameters explains the gap first. Otherwise the valid names are listed only
    // when some were given; when all are missing, the message already names every one.
    if (savedWithoutParameters(saved))
      why = fmt::format(" ({} holds no parameters: it was saved before they were kept with the state)", savedFile);
    else if (missing.size() < known.size()) why = fmt::format(" ({})", validNames(known));
    throw UsageError(fmt::format("no value for the parameter{} {} of {}: give {} with --param NAME=VALUE{}",
                                 missing.size() > 1 ? "s" : "", fmt::join(missing, ", "), diagram.title(),
                                 missing.size() > 1 ? "each" : "it", why));
  }
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // The parsed or duplicated value is moved into the block, so `values` must not be used after
    // this loop.
    if (values[i]) diagram.block(slots[i].block).setDialogParameter(slots[i].dialogIndex, std::move(values[i]));
  }
  return changes;
}

std::string parameterChangesNote(const std::vector<ParameterChange>& changes, const std::string& savedFile) {
  std::vector<std::string> parts;
  for (const ParameterChange& change : changes)
    parts.push_back(fmt::format("{} {} -> {}", change.name, change.saved, change.given));
  // For the test's restore, the note reads "--param changes what FILE saved: debitMaxi 1000 ->
  // 2000", with the changes joined by commas.
  return fmt::format("--param changes what {} saved: {}", savedFile, fmt::join(parts, ", "));
}

}  // namespace tarvik::sim
