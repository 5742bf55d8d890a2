// Reading the variables of an image from its DWARF with elfutils' libdw.
#include "target_variables.h"

#include <dwarf.h>
#include <elfutils/libdw.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <stdexcept>

namespace tarvik::board::isa {
namespace {

// Owns the descriptor and the libdw handle read from it; copying is deleted so each is released
// once.
class OpenDwarf {
 public:
  explicit OpenDwarf(const std::filesystem::path& elf) {
    descriptor_ = ::open(elf.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor_ < 0) {
      throw std::runtime_error(fmt::format("cannot open '{}': {}", elf.string(), std::strerror(errno)));
    }
    dwarf_ = dwarf_begin(descriptor_, DWARF_C_READ);
    if (dwarf_ == nullptr) {
      ::close(descriptor_);
      throw std::runtime_error(
          fmt::format("'{}' carries no debug information to find its variables in (build it with -g): {}", elf.string(),
                      dwarf_errmsg(-1)));
    }
  }
  ~OpenDwarf() {
    // The handle is ended before the descriptor it reads from is closed.
    dwarf_end(dwarf_);
    ::close(descriptor_);
  }
  OpenDwarf(const OpenDwarf&) = delete;
  OpenDwarf& operator=(const OpenDwarf&) = delete;

  [[nodiscard]] Dwarf* get() const { return dwarf_; }

 private:
  int descriptor_ = -1;
  Dwarf* dwarf_ = nullptr;
};

std::optional<Dwarf_Word> unsignedAttribute(Dwarf_Die* die, unsigned name) {
  Dwarf_Attribute attribute;
  Dwarf_Word value = 0;
  // dwarf_attr_integrate follows an entry's abstract origin or specification, so a definition
  // finds the attributes that only its declaration carries.
  if (dwarf_attr_integrate(die, name, &attribute) == nullptr || dwarf_formudata(&attribute, &value) != 0) {
    return std::nullopt;
  }
  return value;
}

// Maps encoding and size to a readable type. E.g. a 4-byte unsigned gives U32 and a 2-byte signed
// gives I16; an 8-byte double, or any signed type wider than 2 bytes, gives nothing.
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
    case DW_ATE_signed:
    case DW_ATE_signed_char:
      // Plain char is unsigned on this target (DW_ATE_unsigned_char); signed char is int8.
      if (*size == 1) return VariableType::I8;
      if (*size == 2) return VariableType::I16;
      return std::nullopt;
    default: return std::nullopt;
  }
}

// The type `expect var` reads the variable with, and its size, if it is one it can read.
std::optional<std::pair<VariableType, std::uint32_t>> readableType(Dwarf_Die* variable) {
  Dwarf_Attribute typeAttribute;
  Dwarf_Die declared;
  Dwarf_Die peeled;
  // dwarf_peel_type strips typedefs and qualifiers, so a `volatile` typedef of a 16-bit unsigned
  // reads as U16.
  if (dwarf_attr_integrate(variable, DW_AT_type, &typeAttribute) == nullptr ||
      dwarf_formref_die(&typeAttribute, &declared) == nullptr || dwarf_peel_type(&declared, &peeled) != 0) {
    return std::nullopt;
  }
  Dwarf_Word size = 0;
  // For an array, this is the whole size (count times element size), which becomes the Bytes
  // length.
  if (dwarf_aggregate_size(&peeled, &size) != 0) {
    return std::nullopt;
  }
  if (dwarf_tag(&peeled) == DW_TAG_base_type) {
    if (auto type = scalarType(&peeled)) {
      return std::pair{*type, static_cast<std::uint32_t>(size)};
    }
    return std::nullopt;
  }
  // An array is readable only when its peeled element is 1 byte: char buf[16] gives Bytes of 16,
  // while an array of 16-bit values gives nothing. The element's encoding is not checked.
  if (dwarf_tag(&peeled) == DW_TAG_array_type) {
    Dwarf_Attribute elementAttribute;
    Dwarf_Die element;
    Dwarf_Die elementPeeled;
    Dwarf_Word elementSize = 0;
    if (dwarf_attr_integrate(&peeled, DW_AT_type, &elementAttribute) != nullptr &&
        dwarf_formref_die(&elementAttribute, &element) != nullptr && dwarf_peel_type(&element, &elementPeeled) == 0 &&
        dwarf_aggregate_size(&elementPeeled, &elementSize) == 0 && elementSize == 1) {
      return std::pair{VariableType::Bytes, static_cast<std::uint32_t>(size)};
    }
  }
  return std::nullopt;
}

// The fixed address of a variable whose location is a single DW_OP_addr.
std::optional<std::uint32_t> fixedAddress(Dwarf_Die* variable) {
  Dwarf_Attribute location;
  if (dwarf_attr(variable, DW_AT_location, &location) == nullptr) {
    return std::nullopt;
  }
  Dwarf_Op* expression = nullptr;
  std::size_t length = 0;
  // Only a location of exactly one DW_OP_addr is taken. A register, a frame offset or an address
  // with an added offset gives nothing.
  if (dwarf_getlocation(&location, &expression, &length) != 0 || length != 1 || expression[0].atom != DW_OP_addr) {
    return std::nullopt;
  }
  // Addresses are narrowed to the target's 32 bits.
  return static_cast<std::uint32_t>(expression[0].number);
}

}  // namespace

std::vector<TargetVariable> readTargetVariables(const std::filesystem::path& elf) {
  OpenDwarf dwarf(elf);
  std::vector<TargetVariable> variables;
  std::set<std::string> seen;
  Dwarf_Off offset = 0;
  Dwarf_Off next = 0;
  std::size_t headerSize = 0;
  // dwarf_nextcu returns 0 while units remain. Each unit's root entry lies just past its header,
  // at offset + headerSize.
  while (dwarf_nextcu(dwarf.get(), offset, &next, &headerSize, nullptr, nullptr, nullptr) == 0) {
    Dwarf_Die unit;
    Dwarf_Die child;
    // Only the direct children of each unit are visited, so variables declared inside functions
    // are never listed.
    if (dwarf_offdie(dwarf.get(), offset + headerSize, &unit) != nullptr && dwarf_child(&unit, &child) == 0) {
      do {
        // A definition that completes an earlier declaration takes its name from the declaration's
        // entry, which dwarf_diename does not follow: ask for the name through the integration.
        Dwarf_Attribute nameAttribute;
        const char* name =
            dwarf_tag(&child) == DW_TAG_variable && dwarf_attr_integrate(&child, DW_AT_name, &nameAttribute)
                ? dwarf_formstring(&nameAttribute)
                : nullptr;
        if (name == nullptr) {
          // In a do-while, continue jumps to the sibling step, so the walk still advances.
          continue;
        }
        const auto address = fixedAddress(&child);
        const auto type = readableType(&child);
        // A name is recorded only once the entry proves readable. So a declaration without a
        // location does not block the later definition, and among readable entries of the same
        // name in several units, the first one wins.
        if (address && type && seen.insert(name).second) {
          variables.push_back(TargetVariable{name, type->first, *address, type->second});
        }
      } while (dwarf_siblingof(&child, &child) == 0);
    }
    offset = next;
  }
  return variables;
}

}  // namespace tarvik::board::isa
