// --describe on the tarvik-sim command line: what it takes (the library and --chart), the options
// it refuses, and the description written in the form asked for.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace CLI {
class App;
}

namespace tarvik::sim {

enum class DescriptionForm { Text, Json };

// `given` is what --describe holds once parsed: "true" (CLI11's value for the bare flag) or the
// text after "=". Throws UsageError for any other form, or when an option other than the library
// and --chart was given with it, since a description runs nothing.
DescriptionForm describeOptions(const CLI::App& app, const std::string& given);

// Loads the library, starts a block of each chart asked for (`chart` none: every chart of the
// library, as --chart all runs them), and writes their description to `out`. Throws UsageError for
// a chart the library does not have, LoadError or LibraryError as a run would.
void describeLibrary(const std::filesystem::path& library, const std::string& model, std::optional<int> chart,
                     DescriptionForm form, std::ostream& out, std::ostream& err);

}  // namespace tarvik::sim
