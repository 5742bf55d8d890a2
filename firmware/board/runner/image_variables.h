// The module-level variables an image shows to scenarios (`expect var NAME VALUE`). Each image
// lists its own in a small host-only file beside its main; the image's code is not changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

namespace tarvik::board {

enum class VariableType : std::uint8_t { U8, I8, U16, I16, U32, F32, Bytes };

struct ImageVariable {
  std::string_view name;
  VariableType type;
  const volatile void* address;
  std::size_t count;  // bytes, for Bytes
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

template <class T>
constexpr ImageVariable variable(std::string_view name, const volatile T& value) {
  return ImageVariable{name, variableTypeOf<T>(), &value, sizeof(T)};
}

// Arrays of bytes or characters, compared as texts.
template <class T, std::size_t N>
  requires(sizeof(T) == 1)
constexpr ImageVariable variable(std::string_view name, const volatile T (&value)[N]) {
  return ImageVariable{name, VariableType::Bytes, &value[0], N};
}

// Defined by each image.
std::span<const ImageVariable> imageVariables();

}  // namespace tarvik::board
