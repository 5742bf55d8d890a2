// A value change dump read back for tests.
#include "vcd_readback.h"

#include <cctype>
#include <sstream>

#include <gtest/gtest.h>

namespace tarvik::board {

// Reads a value change dump's text into each declared signal's history of levels, and lets tests
// look a signal up by name. The header pass maps each $var identifier to its names and skips other
// sections until $enddefinitions. The body pass tracks the latest "#" time and appends each value
// change to every name sharing its identifier. Failures are added to the running test, so a bad
// dump still yields what could be read.
void PrintTo(const VcdLevel& level, std::ostream* out) { *out << level.level << " at #" << level.at; }

const std::vector<VcdLevel>& VcdContents::of(std::string_view name) const {
  // The std::less<> comparator lets a string_view key be looked up without building a std::string.
  if (const auto found = levels.find(name); found != levels.end()) {
    return found->second;
  }
  ADD_FAILURE() << "the VCD declares no signal " << name;
  // A static empty history, so the returned reference stays valid after the call.
  static const std::vector<VcdLevel> none;
  return none;
}

VcdContents readVcd(std::string_view text) {
  VcdContents vcd;
  // An identifier may stand for several variables; each of its changes is theirs.
  std::map<std::string, std::vector<std::string>, std::less<>> namesOf;
  std::istringstream in{std::string(text)};
  std::string token;
  // The words of a section up to its $end.
  const auto sectionWords = [&in] {
    std::vector<std::string> words;
    for (std::string word; in >> word && word != "$end";) {
      words.push_back(word);
    }
    return words;
  };

  while (in >> token && token != "$enddefinitions") {
    if (token == "$var") {
      const std::vector<std::string> words = sectionWords();
      // type, size, identifier, name
      if (words.size() != 4 || words[1] != "1") {
        ADD_FAILURE() << "not a one-bit variable: $var " << testing::PrintToString(words);
        continue;
      }
      namesOf[words[2]].push_back(words[3]);
      vcd.names.push_back(words[3]);
      // Creates an empty history, so a declared signal that never changes is still found by of().
      vcd.levels[words[3]];
    } else if (token == "$timescale") {
      for (const std::string& word : sectionWords()) {
        vcd.timescale += word;
      }
    } else if (token.starts_with("$")) {
      sectionWords();  // $date, $version, $scope, $upscope, $comment
    } else {
      ADD_FAILURE() << "unexpected '" << token << "' in the VCD's header";
    }
  }
  // Consumes the "$end" that closes $enddefinitions.
  sectionWords();

  Nanoseconds now = 0;
  while (in >> token) {
    if (token.starts_with("#")) {
      const Nanoseconds at = std::stoll(token.substr(1));
      EXPECT_GE(at, now) << "time goes back at " << token;
      now = at;
      vcd.lastTimestamp = at;
    } else if (token == "$comment") {
      sectionWords();
    } else if (token.starts_with("$")) {
      continue;  // $dumpvars, $dumpall, $end of those
    } else if (token.size() >= 2 && std::string_view("01xzXZ").find(token[0]) != std::string_view::npos) {
      const auto names = namesOf.find(std::string_view(token).substr(1));
      if (names == namesOf.end()) {
        ADD_FAILURE() << "change of an undeclared identifier: " << token;
        continue;
      }
      for (const std::string& name : names->second) {
        // Lowercased, so "X" and "Z" are stored as 'x' and 'z'.
        vcd.levels[name].push_back({now, static_cast<char>(std::tolower(static_cast<unsigned char>(token[0])))});
      }
    } else {
      ADD_FAILURE() << "unreadable '" << token << "' at #" << now;
    }
  }
  return vcd;
}

}  // namespace tarvik::board
