// The module-level variables an image shows to scenarios (`expect var NAME VALUE`): what each is
// called, the type it is read with and where it lies. Both builds find them in the image's debug
// information (debug_info_variables.h): an image built as host code in its own executable, an image
// on an emulated core in its ELF file; the image's code is not changed.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <ranges>
#include <span>
#include <string_view>

namespace tarvik::board {

enum class VariableType : std::uint8_t { U8, I8, U16, I16, U32, F32, Bytes };

// A variable as scenarios name it. Its bytes are read through a VariableMemory
// (variable_memory.h), so that the list can describe the memory of a firmware that is not this
// process: an image on an emulated core, its addresses taken from its ELF file.
struct ImageVariable {
  std::string_view name;
  VariableType type;
  // Where the variable lies in the firmware's memory: a host address for an image built as host
  // code, a target address for one run on an emulated core.
  std::uint64_t address;
  std::size_t size;  // bytes: the type's size, or the array's length for Bytes
};

// What scenarios may name in an image: its variables, or, when they cannot be known (an executable
// without debug information for them), none and the reason, which a step that names one is refused
// with. It views a list kept elsewhere, as a span does.
class ImageVariables {
 public:
  ImageVariables() = default;
  // Implicit: a list of variables is the image's variables, all of them.
  template <std::ranges::contiguous_range List>
  requires std::same_as<std::ranges::range_value_t<List>, ImageVariable> ImageVariables(const List& list)
      : list_(list) {}

  static ImageVariables unknown(std::string_view why) {
    ImageVariables variables;
    variables.unknownBecause_ = why;
    return variables;
  }

  // The variables `find` gives, found when first asked for: a run that names none does not pay
  // for finding them (reading a whole executable's debug information). `find` gives the same
  // variables each time.
  static ImageVariables foundWhenAsked(ImageVariables (*find)()) {
    ImageVariables variables;
    variables.find_ = find;
    return variables;
  }

  [[nodiscard]] std::span<const ImageVariable> list() const { return found().list_; }
  [[nodiscard]] auto begin() const { return list().begin(); }
  [[nodiscard]] auto end() const { return list().end(); }
  // Empty when the list is all the image's variables.
  [[nodiscard]] std::string_view unknownBecause() const { return found().unknownBecause_; }

 private:
  [[nodiscard]] ImageVariables found() const { return find_ != nullptr ? find_().found() : *this; }

  std::span<const ImageVariable> list_;
  std::string_view unknownBecause_;
  ImageVariables (*find_)() = nullptr;
};

// The variables of the image built into this process as host code, found in the process's own
// executable the first time they are asked for (host_image_variables.h).
ImageVariables imageVariables();

}  // namespace tarvik::board
