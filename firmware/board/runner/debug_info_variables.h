// The module-level variables a program's debug information (DWARF) describes, read with elfutils'
// libdw: what `expect var` may name, the type each is read with and where it lies. The types come
// from the compiler's own description of the variables, so that a float and a 32-bit integer of the
// same size are told apart. The host runner reads its own executable (host_image_variables.h),
// tarvik-board an image's ELF file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "image_variables.h"

namespace tarvik::runner {

// Whether a compilation unit's variables are read, by the path of its source file: absolute, the
// unit's name taken from the folder it was compiled in when the compiler was given it relative.
using UnitFilter = std::function<bool(const std::filesystem::path& source)>;

class DebugInfoVariables {
 public:
  // Every variable defined at the top level of a unit `keep` accepts, with a fixed address and a
  // type `expect var` can read: integers of 8 and 16 bits, signed or not, unsigned ones of 32 bits,
  // single floats, and arrays of bytes or characters (read as texts). Others are left out; of two
  // with one name (static ones of two units), the first is kept. `loadBias` is added to each
  // address: where a position-independent executable was loaded.
  // A file that cannot be read, or that has no debug information for the variables of the units
  // `keep` accepts, gives no variables and says why.
  DebugInfoVariables(const std::filesystem::path& file, const UnitFilter& keep, std::uint64_t loadBias = 0);

  // A move leaves the names where they are, and so the views of them.
  DebugInfoVariables(DebugInfoVariables&&) noexcept = default;
  DebugInfoVariables& operator=(DebugInfoVariables&&) noexcept = default;
  DebugInfoVariables(const DebugInfoVariables&) = delete;
  DebugInfoVariables& operator=(const DebugInfoVariables&) = delete;
  ~DebugInfoVariables() = default;

  // Views into this object, valid as long as it lives.
  [[nodiscard]] board::ImageVariables variables() const;

 private:
  std::vector<std::string> names_;
  std::vector<board::ImageVariable> variables_;
  std::string unknownBecause_;
};

}  // namespace tarvik::runner
