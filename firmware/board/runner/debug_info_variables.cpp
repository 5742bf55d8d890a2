// Reading the variables of a program from its DWARF with elfutils' libdw.
#include "debug_info_variables.h"

#include <dwarf.h>
#include <elfutils/libdw.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

namespace tarvik::runner {
namespace {

using board::VariableType;

class OpenDwarf {
 public:
  explicit OpenDwarf(const std::filesystem::path& file) : descriptor_(::open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (descriptor_ < 0) {
      error_ = std::strerror(errno);
      return;
    }
    dwarf_ = dwarf_begin(descriptor_, DWARF_C_READ);
  }
  ~OpenDwarf() {
    if (dwarf_ != nullptr) {
      dwarf_end(dwarf_);
    }
    if (descriptor_ >= 0) {
      ::close(descriptor_);
    }
  }
  OpenDwarf(const OpenDwarf&) = delete;
  OpenDwarf& operator=(const OpenDwarf&) = delete;

  // Null when the file could not be opened (error() says why) or has no debug information.
  [[nodiscard]] Dwarf* get() const { return dwarf_; }
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  int descriptor_;
  Dwarf* dwarf_ = nullptr;
  std::string error_;
};

std::optional<Dwarf_Word> unsignedAttribute(Dwarf_Die* die, unsigned name) {
  Dwarf_Attribute attribute;
  Dwarf_Word value = 0;
  if (dwarf_attr_integrate(die, name, &attribute) == nullptr || dwarf_formudata(&attribute, &value) != 0) {
    return std::nullopt;
  }
  return value;
}

std::optional<VariableType> scalarType(Dwarf_Die* base) {
  const auto encoding = unsignedAttribute(base, DW_AT_encoding);
  const auto size = unsignedAttribute(base, DW_AT_byte_size);
  if (!encoding || !size) {
    return std::nullopt;
  }
  switch (*encoding) {
    case DW_ATE_float: return *size == 4 ? std::optional(VariableType::F32) : std::nullopt;
    case DW_ATE_unsigned:
    case DW_ATE_unsigned_char:
    case DW_ATE_boolean:
      if (*size == 1) return VariableType::U8;
      if (*size == 2) return VariableType::U16;
      if (*size == 4) return VariableType::U32;
      return std::nullopt;
    case DW_ATE_signed_char: {
      // Plain char is unsigned on the device (DW_ATE_unsigned_char there): a host whose plain char
      // is signed reads it as the device does. signed char is int8 on both.
      const char* name = dwarf_diename(base);
      return name != nullptr && std::string_view(name) == "char" ? VariableType::U8 : VariableType::I8;
    }
    case DW_ATE_signed:
      if (*size == 1) return VariableType::I8;
      if (*size == 2) return VariableType::I16;
      return std::nullopt;
    default: return std::nullopt;
  }
}

// The type `expect var` reads the variable with, and its size, if it is one it can read.
std::optional<std::pair<VariableType, std::size_t>> readableType(Dwarf_Die* variable) {
  Dwarf_Attribute typeAttribute;
  Dwarf_Die declared;
  Dwarf_Die peeled;
  if (dwarf_attr_integrate(variable, DW_AT_type, &typeAttribute) == nullptr ||
      dwarf_formref_die(&typeAttribute, &declared) == nullptr || dwarf_peel_type(&declared, &peeled) != 0) {
    return std::nullopt;
  }
  Dwarf_Word size = 0;
  if (dwarf_aggregate_size(&peeled, &size) != 0) {
    return std::nullopt;
  }
  if (dwarf_tag(&peeled) == DW_TAG_base_type) {
    if (auto type = scalarType(&peeled)) {
      return std::pair{*type, static_cast<std::size_t>(size)};
    }
    return std::nullopt;
  }
  if (dwarf_tag(&peeled) == DW_TAG_array_type) {
    Dwarf_Attribute elementAttribute;
    Dwarf_Die element;
    Dwarf_Die elementPeeled;
    Dwarf_Word elementSize = 0;
    if (dwarf_attr_integrate(&peeled, DW_AT_type, &elementAttribute) != nullptr &&
        dwarf_formref_die(&elementAttribute, &element) != nullptr && dwarf_peel_type(&element, &elementPeeled) == 0 &&
        dwarf_aggregate_size(&elementPeeled, &elementSize) == 0 && elementSize == 1) {
      return std::pair{VariableType::Bytes, static_cast<std::size_t>(size)};
    }
  }
  return std::nullopt;
}

// The fixed address of a variable whose location is a single address: DW_OP_addr, or in DWARF 5
// (clang's) an index into the unit's table of addresses.
std::optional<Dwarf_Addr> fixedAddress(Dwarf_Die* variable) {
  Dwarf_Attribute location;
  if (dwarf_attr(variable, DW_AT_location, &location) == nullptr) {
    return std::nullopt;
  }
  Dwarf_Op* expression = nullptr;
  std::size_t length = 0;
  if (dwarf_getlocation(&location, &expression, &length) != 0 || length != 1) {
    return std::nullopt;
  }
  if (expression[0].atom == DW_OP_addr) {
    return expression[0].number;
  }
  Dwarf_Attribute indexed;
  Dwarf_Addr address = 0;
  if ((expression[0].atom == DW_OP_addrx || expression[0].atom == DW_OP_GNU_addr_index) &&
      dwarf_getlocation_attr(&location, &expression[0], &indexed) == 0 && dwarf_formaddr(&indexed, &address) == 0) {
    return address;
  }
  return std::nullopt;
}

// The unit's source file, absolute.
std::filesystem::path sourceOf(Dwarf_Die* unit) {
  const char* name = dwarf_diename(unit);
  if (name == nullptr) {
    return {};
  }
  std::filesystem::path source(name);
  Dwarf_Attribute folder;
  const char* compiledIn = dwarf_attr(unit, DW_AT_comp_dir, &folder) != nullptr ? dwarf_formstring(&folder) : nullptr;
  if (source.is_relative() && compiledIn != nullptr) {
    source = std::filesystem::path(compiledIn) / source;
  }
  return source.lexically_normal();
}

// A unit compiled with line tables only (-g1) still names its source, but describes no types and
// no variables.
bool describesTypes(Dwarf_Die* entry) {
  const int tag = dwarf_tag(entry);
  return tag == DW_TAG_base_type || tag == DW_TAG_variable;
}

// The variable's name; a definition that completes an earlier declaration takes it from the
// declaration's entry, which dwarf_diename does not follow.
const char* variableName(Dwarf_Die* entry) {
  Dwarf_Attribute name;
  return dwarf_tag(entry) == DW_TAG_variable && dwarf_attr_integrate(entry, DW_AT_name, &name) != nullptr
             ? dwarf_formstring(&name)
             : nullptr;
}

// A definition that completes a declaration inside a namespace or a class is no module-level
// variable, though GCC puts it at the top level of its unit.
bool declaredAtTopLevel(Dwarf_Die* definition, const std::set<Dwarf_Off>& topLevel) {
  // DWARF's attribute 0x47: the reference from a definition to the declaration it completes.
  constexpr unsigned kCompletedDeclaration = 0x47;
  Dwarf_Attribute completes;
  Dwarf_Die declaration;
  if (dwarf_attr(definition, kCompletedDeclaration, &completes) == nullptr) {
    return true;
  }
  return dwarf_formref_die(&completes, &declaration) != nullptr && topLevel.contains(dwarf_dieoffset(&declaration));
}

// The entries at the top level of a unit, by their offsets.
std::set<Dwarf_Off> topLevelOf(Dwarf_Die* firstChild) {
  std::set<Dwarf_Off> offsets;
  Dwarf_Die child = *firstChild;
  do {
    offsets.insert(dwarf_dieoffset(&child));
  } while (dwarf_siblingof(&child, &child) == 0);
  return offsets;
}

struct Found {
  std::string name;
  VariableType type;
  std::uint64_t address;
  std::size_t size;
};

}  // namespace

DebugInfoVariables::DebugInfoVariables(const std::filesystem::path& file, const UnitFilter& keep,
                                       std::uint64_t loadBias) {
  const OpenDwarf dwarf(file);
  if (dwarf.get() == nullptr && !dwarf.error().empty()) {
    unknownBecause_ = fmt::format("cannot read {}: {}", file.string(), dwarf.error());
    return;
  }
  std::vector<Found> found;
  std::set<std::string, std::less<>> seen;
  bool described = false;
  Dwarf_CU* unitAt = nullptr;
  Dwarf_Die unit;
  std::uint8_t unitType = 0;
  while (dwarf.get() != nullptr &&
         dwarf_get_units(dwarf.get(), unitAt, &unitAt, nullptr, &unitType, &unit, nullptr) == 0) {
    Dwarf_Die child;
    if (unitType != DW_UT_compile || !keep(sourceOf(&unit)) || dwarf_child(&unit, &child) != 0) {
      continue;
    }
    const std::set<Dwarf_Off> topLevel = topLevelOf(&child);
    do {
      described = described || describesTypes(&child);
      const char* name = variableName(&child);
      if (name == nullptr || !declaredAtTopLevel(&child, topLevel)) {
        continue;
      }
      const auto address = fixedAddress(&child);
      const auto type = readableType(&child);
      if (address && type && seen.emplace(name).second) {
        found.push_back(Found{name, type->first, *address + loadBias, type->second});
      }
    } while (dwarf_siblingof(&child, &child) == 0);
  }
  if (!described) {
    unknownBecause_ = fmt::format("{} has no debug information for its variables: built without -g?", file.string());
    return;
  }
  // The names first, all of them, so that the views into them stay put.
  names_.reserve(found.size());
  for (Found& variable : found) {
    names_.push_back(std::move(variable.name));
  }
  variables_.reserve(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    variables_.push_back(board::ImageVariable{names_[i], found[i].type, found[i].address, found[i].size});
  }
}

board::ImageVariables DebugInfoVariables::variables() const {
  if (!unknownBecause_.empty()) {
    return board::ImageVariables::unknown(unknownBecause_);
  }
  return variables_;
}

}  // namespace tarvik::runner
