// The module-level variables an image shows to scenarios (`expect var NAME VALUE`). Each image
// built as host code lists its own in a small host-only file beside its main, with the helpers
// below; the image's code is not changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace tarvik::board {

enum class VariableType : std::uint8_t { U8, I8, U16, I16, U32, F32, Bytes };

// A variable as scenarios name it. Its bytes are read through a VariableMemory
// (variable_memory.h), so that the list can describe the memory of a firmware that is not this
// process: an image on an emulated core, its addresses taken from its ELF's symbols.
struct ImageVariable {
  std::string_view name;
  VariableType type;
  // Where the variable lies in the firmware's memory: a host address for an image built as host
  // code, a target address for one run on an emulated core.
  std::uint64_t address;
  std::size_t size;  // bytes: the type's size, or the array's length for Bytes
};

template <class T>
constexpr VariableType variableTypeOf() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_same_v<U, float>) return VariableType::F32;
  else if constexpr (std::is_same_v<U, char> || std::is_same_v<U, std::uint8_t>) return VariableType::U8;
  else if constexpr (std::is_same_v<U, std::int8_t> || std::is_same_v<U, signed char>) return VariableType::I8;
  else if constexpr (std::is_same_v<U, std::uint16_t>) return VariableType::U16;
  else if constexpr (std::is_same_v<U, std::int16_t>) return VariableType::I16;
  else if constexpr (std::is_same_v<U, std::uint32_t>) return VariableType::U32;
  else static_assert(sizeof(T) == 0, "unsupported variable type");
}

// A variable of this process, at its host address.
template <class T>
ImageVariable variable(std::string_view name, const volatile T& value) {
  return ImageVariable{name, variableTypeOf<T>(), reinterpret_cast<std::uintptr_t>(&value), sizeof(T)};
}

// Arrays of bytes or characters, compared as texts.
template <class T, std::size_t N>
requires(sizeof(T) == 1) ImageVariable variable(std::string_view name, const volatile T (&value)[N]) {
  return ImageVariable{name, VariableType::Bytes, reinterpret_cast<std::uintptr_t>(&value[0]), N};
}

// Defined by each image built as host code.
std::span<const ImageVariable> imageVariables();

}  // namespace tarvik::board
