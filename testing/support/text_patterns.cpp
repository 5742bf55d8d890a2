/*
 * Test helpers over std::regex in its default ECMAScript grammar: every match, the first, or one
 * spanning the whole text, each returned as its groups' texts; replacing all matches; and escaping
 * a literal. Each call compiles its pattern anew, so a malformed pattern throws std::regex_error
 * from that call.
 */
#include "text_patterns.h"

#include <regex>

namespace tarvik::test_support {
namespace {

// Group 0 is the whole match; a group that took no part gives an empty text.
PatternMatch groupsOf(const std::smatch& match) {
  PatternMatch groups;
  groups.reserve(match.size());
  for (const auto& group : match) {
    groups.push_back(group.str());
  }
  return groups;
}

}  // namespace

std::vector<PatternMatch> allMatches(const std::string& text, const std::string& pattern) {
  const std::regex expression(pattern);
  std::vector<PatternMatch> matches;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), expression); it != std::sregex_iterator(); ++it) {
    matches.push_back(groupsOf(*it));
  }
  return matches;
}

std::optional<PatternMatch> firstMatch(const std::string& text, const std::string& pattern) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(pattern))) {
    return std::nullopt;
  }
  return groupsOf(match);
}

std::optional<PatternMatch> wholeMatch(const std::string& text, const std::string& pattern) {
  std::smatch match;
  if (!std::regex_match(text, match, std::regex(pattern))) {
    return std::nullopt;
  }
  return groupsOf(match);
}

std::string replaceAll(const std::string& text, const std::string& pattern, const std::string& replacement) {
  return std::regex_replace(text, std::regex(pattern), replacement);
}

std::string literalPattern(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  // $& stands for the matched character, so each special one gets a backslash: a.b becomes a\.b.
  return std::regex_replace(text, special, R"(\$&)");
}

}  // namespace tarvik::test_support
