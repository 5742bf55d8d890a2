// For tests: an image's variables as they are compared, by name, type and size, in an ordered set
// that prints what differs.
#pragma once

#include <compare>
#include <cstddef>
#include <ostream>
#include <set>
#include <string>

#include "image_variables.h"

namespace tarvik::runner {

struct DescribedVariable {
  std::string name;
  board::VariableType type;
  std::size_t size;
  auto operator<=>(const DescribedVariable&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const DescribedVariable& variable) {
  return out << variable.name << " (type " << static_cast<int>(variable.type) << ", " << variable.size << " bytes)";
}

inline std::set<DescribedVariable> described(const board::ImageVariables& variables) {
  std::set<DescribedVariable> all;
  for (const board::ImageVariable& variable : variables) {
    all.insert(DescribedVariable{std::string(variable.name), variable.type, variable.size});
  }
  return all;
}

}  // namespace tarvik::runner
