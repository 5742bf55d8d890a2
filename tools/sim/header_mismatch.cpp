// Describing the columns an input header lacks.
#include "header_mismatch.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "csv_separator.h"
#include "line_source.h"

namespace tarvik::sim {

namespace {

// Past this many, the header's columns are counted rather than listed.
constexpr std::size_t kColumnsListed = 8;

// A name as a reader who does not mind case or the spaces at its ends sees it.
std::string looseForm(std::string_view name) {
  while (!name.empty() && isSpace(name.front())) name.remove_prefix(1);
  while (!name.empty() && isSpace(name.back())) name.remove_suffix(1);
  std::string loose(name);
  for (char& c : loose) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return loose;
}

std::string closestColumn(const std::string& input, const std::string& column) {
  // Only a quoted name keeps spaces at its ends.
  const bool spaces = input.size() != column.size();
  const bool caseDiffers = column.find(input) == std::string::npos;
  std::vector<std::string> why;
  if (spaces) why.push_back("the spaces inside its quotes are part of its name");
  if (caseDiffers) why.push_back("names are case-sensitive");
  return fmt::format("'{}' (the header has '{}': {})", input, column, fmt::join(why, ", and "));
}

// The words of a list as a sentence writes them: "a", "a and b", "a, b and c".
std::string spokenList(const std::vector<std::string>& words) {
  if (words.size() < 2) return words.empty() ? std::string() : words.front();
  return fmt::format("{} and {}", fmt::join(words.begin(), words.end() - 1, ", "), words.back());
}

// Another separator within a column's name: the header was split at the wrong one.
std::string separatorHint(const InputReader& reader) {
  const auto& columns = reader.columns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const auto other = std::find_if(columns[i].begin(), columns[i].end(),
                                    [&](char c) { return c != reader.separator() && isSeparator(c); });
    if (other == columns[i].end()) continue;
    return fmt::format("; column {} of the header ('{}') holds {}: {}", i + 1, columns[i], separatorName(*other),
                       separatorAdvice(*other));
  }
  return {};
}

std::string headerColumns(const std::vector<std::string>& columns) {
  std::vector<std::string> quoted;
  for (std::size_t i = 0; i < columns.size() && i < kColumnsListed; ++i) quoted.push_back("'" + columns[i] + "'");
  if (columns.size() > kColumnsListed) quoted.push_back(fmt::format("{} more", columns.size() - kColumnsListed));
  return fmt::format("; the header's columns: {}", spokenList(quoted));
}

}  // namespace

std::string describeMissingColumns(std::span<const std::string> missing, const InputReader& reader) {
  std::unordered_map<std::string, const std::string*> columnByLooseForm;
  for (const auto& column : reader.columns()) columnByLooseForm.emplace(looseForm(column), &column);
  std::vector<std::string> described;
  bool everyOneExplained = true;
  for (const std::string& input : missing) {
    const auto close = columnByLooseForm.find(looseForm(input));
    everyOneExplained = everyOneExplained && close != columnByLooseForm.end();
    described.push_back(close == columnByLooseForm.end() ? "'" + input + "'" : closestColumn(input, *close->second));
  }
  const std::string lead = missing.size() == 1 ? std::string("no column for the input")
                                               : fmt::format("no column for {} inputs:", missing.size());
  std::string message = fmt::format("{} {}", lead, spokenList(described));
  if (everyOneExplained) return message;
  const std::string separator = separatorHint(reader);
  return message + (separator.empty() ? headerColumns(reader.columns()) : separator);
}

}  // namespace tarvik::sim
