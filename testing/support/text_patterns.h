// Regular expressions (ECMAScript syntax, as std::regex reads them) for the tests that pick facts out
// of texts. std::regex is compiled here once: each file that includes <regex> takes seconds more to
// compile than the test it serves, several times over in each build.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tarvik::test_support {

// A match: the whole matched text, then each group's (empty for a group that took no part).
using PatternMatch = std::vector<std::string>;

// Every match of `pattern` in `text`, left to right, without overlap.
std::vector<PatternMatch> allMatches(const std::string& text, const std::string& pattern);
// The first match of `pattern` in `text`, if there is one.
std::optional<PatternMatch> firstMatch(const std::string& text, const std::string& pattern);
// The match of `pattern` with the whole of `text`, if it matches.
std::optional<PatternMatch> wholeMatch(const std::string& text, const std::string& pattern);
// `text` with every match of `pattern` replaced by `replacement` ($1... name groups).
std::string replaceAll(const std::string& text, const std::string& pattern, const std::string& replacement);
// A pattern that matches `text` as it is written, whatever characters it holds.
std::string literalPattern(const std::string& text);

}  // namespace tarvik::test_support
