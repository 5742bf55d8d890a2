// Word and text splitting of scenario lines. A '#' starts a comment only where a word could
// start, so that it may appear inside texts.
#include "scenario_tokens.h"

#include "text_escapes.h"

namespace tarvik::runner {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

TokenizedLine tokenizeLine(std::string_view line) {
  TokenizedLine result;
  std::size_t end = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    if (isBlank(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '#') {
      result.hadComment = true;
      break;
    }
    Token token;
    if (line[i] == '"') {
      token.quoted = true;
      std::size_t j = i + 1;
      while (j < line.size() && line[j] != '"') {
        j += line[j] == '\\' ? 2 : 1;
      }
      if (j >= line.size()) {
        throw TextError("unterminated text: a closing '\"' is missing on this line");
      }
      token.text = line.substr(i + 1, j - i - 1);
      i = j + 1;
    } else {
      std::size_t j = i;
      while (j < line.size() && !isBlank(line[j]) && line[j] != '"') {
        ++j;
      }
      token.text = line.substr(i, j - i);
      i = j;
    }
    end = i;
    result.tokens.push_back(std::move(token));
  }
  std::size_t begin = 0;
  while (begin < end && isBlank(line[begin])) {
    ++begin;
  }
  result.source = line.substr(begin, end - begin);
  return result;
}

}  // namespace tarvik::runner
