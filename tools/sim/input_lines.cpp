// Passing over what is no header and no row of an input CSV.
#include "input_lines.h"

#include <algorithm>

#include <fmt/format.h>

#include "usage_error.h"

namespace tarvik::sim {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// A spreadsheet's "Unicode text" is UTF-16, little-endian as a rule; its cells would all read as
// something else than numbers and names, so the file is named for what it is.
constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

}  // namespace

InputLines::InputLines(std::istream& in, std::string source) : lines_(in), source_(std::move(source)) {}

std::optional<std::string_view> InputLines::next() {
  while (auto line = lines_.next()) {
    if (lines_.lineNumber() == 1) {
      if (line->starts_with(kUtf16LittleEndianMark) || line->starts_with(kUtf16BigEndianMark)) {
        throw UsageError(
            fmt::format("{}:1: the file is UTF-16 text (its first bytes say so); save it as UTF-8 CSV", source_));
      }
      if (line->starts_with(kUtf8Mark)) line->remove_prefix(kUtf8Mark.size());
    }
    // After any spaces, a blank line holds nothing and a comment line a '#'.
    const auto first = std::find_if_not(line->begin(), line->end(), [](char c) { return isSpace(c); });
    if (first != line->end() && *first != '#') return line;
  }
  return std::nullopt;
}

}  // namespace tarvik::sim
