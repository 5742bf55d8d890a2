// A sweep's parameter sets: a CSV file whose header names dialog parameters and whose every row is
// one set of values, each a number or a matrix as --param takes it.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace tarvik::sim {

struct ParameterSets {
  std::string source;              // the file, for messages
  std::vector<std::string> names;  // the header
  std::size_t headerLine = 1;
  std::vector<std::vector<std::string>> sets;  // one row of values (as written) per set
  std::vector<std::size_t> lines;              // the file line of each set

  // "NAME=VALUE" for each parameter of a set, as --param takes them.
  std::vector<std::string> assignments(std::size_t set) const;
};

// Throws UsageError naming the file, line and column of what is wrong: a header name missing or
// given twice, a row of another width, a value that is neither a number nor a matrix, no set.
ParameterSets readParameterSets(const std::filesystem::path& path);

// Throws UsageError naming the header's column when a name is not among `known`, or naming every
// name of `known` that the header leaves out: each run sets every parameter.
void checkParameterNames(const ParameterSets& sets, std::span<const std::string> known, const std::string& owner);

}  // namespace tarvik::sim
