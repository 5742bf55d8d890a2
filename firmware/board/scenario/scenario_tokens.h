// Splits one scenario line into words and quoted texts, and drops its comment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvik::runner {

struct Token {
  bool quoted = false;
  std::string text;  // for a quoted text: the characters between the quotes, escapes undecoded
};

struct TokenizedLine {
  std::vector<Token> tokens;
  std::string_view source;  // the line without its comment and surrounding blanks
  bool hadComment = false;
};

// Throws TextError when a quoted text is not closed on its line.
TokenizedLine tokenizeLine(std::string_view line);

}  // namespace tarvik::runner
