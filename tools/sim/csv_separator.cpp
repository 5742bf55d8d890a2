// Naming and recognising the separator of an input CSV.
#include "csv_separator.h"

#include <algorithm>
#include <array>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "usage_error.h"

namespace tarvik::sim {

namespace {

constexpr std::array kSeparators{',', ';', '\t'};

}  // namespace

char inputSeparator(std::string_view text) {
  // Only these exact texts are accepted, with a literal tab counted as "tab".
  if (text == "," || text == ";") return text.front();
  if (text == "tab" || text == "\t") return '\t';
  throw UsageError(fmt::format("--separator {}: expected ',', ';' or tab", text));
}

std::string separatorName(char separator) { return separator == '\t' ? "tab" : fmt::format("'{}'", separator); }

bool isSeparator(char c) { return std::find(kSeparators.begin(), kSeparators.end(), c) != kSeparators.end(); }

std::string separatorAdvice(char found) {
  // Quoted as a shell needs it.
  const std::string_view argument = found == '\t' ? "tab" : found == ';' ? "';'" : ",";
  // A comma needs no quoting in a shell, but a bare semicolon would end the command.
  return fmt::format("if that separates its cells, give --separator {}", argument);
}

char recogniseSeparator(std::string_view header, std::string_view source, std::size_t line) {
  std::array<bool, kSeparators.size()> found{};
  bool quoted = false;
  // Each '"' flips `quoted`, so a doubled quote inside a quoted field flips twice and the field
  // stays quoted. Separators between quotes are not counted. Example: a;"b,c";d sees only ';' and
  // gives ';'.
  for (const char c : header) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    for (std::size_t i = 0; i < kSeparators.size(); ++i) found[i] = found[i] || c == kSeparators[i];
  }
  std::vector<std::string> held;
  for (std::size_t i = 0; i < kSeparators.size(); ++i) {
    if (found[i]) held.push_back(separatorName(kSeparators[i]));
  }
  // Example: the header "a,b;c" holds both ',' and ';', so the message names both and nothing is
  // guessed.
  if (held.size() > 1) {
    throw UsageError(
        fmt::format("{}:{}: the header holds {} between its names: give --separator with the one that "
                    "separates its cells (',', ';' or tab)",
                    source, line, fmt::join(held, " and ")));
  }
  // At most one flag is set at this point, so the first one found is the only one.
  for (std::size_t i = 0; i < kSeparators.size(); ++i) {
    if (found[i]) return kSeparators[i];
  }
  // A header with no separator, such as a single column "speed", is read as comma-separated.
  return ',';
}

}  // namespace tarvik::sim
