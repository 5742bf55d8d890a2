// The --describe command.
#include "describe_command.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "describe.h"
#include "diagram.h"
#include "simulator/coverage_observer.h"
#include "simulator/loaded_library.h"
#include "usage_error.h"

namespace tarvik::sim {

// The value is checked first. After that, every option given at least once, other than LIB,
// --describe and --chart, is refused, and the first one met in the app's order is named. Both
// "true" and "text" give Text.
DescriptionForm describeOptions(const CLI::App& app, const std::string& given) {
  if (given != "true" && given != "text" && given != "json")
    throw UsageError(fmt::format("--describe={}: expected --describe (text) or --describe=json", given));
  for (const CLI::Option* option : app.get_options()) {
    const std::string name = option->get_name();
    if (option->count() == 0 || name == "LIB" || name == "--describe" || name == "--chart") continue;
    throw UsageError(
        fmt::format("{} cannot be given with --describe: a description runs nothing, and takes only the "
                    "library and --chart",
                    name));
  }
  return given == "json" ? DescriptionForm::Json : DescriptionForm::Text;
}

void describeLibrary(const std::filesystem::path& path, const std::string& model, std::optional<int> chart,
                     DescriptionForm form, std::ostream& out, std::ostream& err) {
  LoadedLibrary library(path, err);
  // Library warnings go to `err`, so `out` holds only the description.
  library.host().showWarningsOn(&err);
  // The charts describe their states and transitions to the observer as their blocks start.
  CoverageObserver observer;
  library.host().attachObserver(&observer);
  // The observer is attached before this constructor starts the blocks, and only then does it see
  // the charts. Because the library and observer are declared first, the diagram is destroyed
  // before the observer it reports to.
  Diagram diagram(library, observer, model, chart);
  const LibraryDescription description = describeDiagram(diagram);
  if (form == DescriptionForm::Json) writeDescriptionJson(description, out);
  else writeDescriptionText(description, out);
}

}  // namespace tarvik::sim
