// Splits a fuzz input into typed pieces, front to back. Every read succeeds: once the bytes run out,
// reads give the smallest value of their range and empty texts, so a target never has to test for
// the end, and a short input means "the simplest case" rather than "no case".
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace tarvik::fuzzing {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return position_ == size_; }
  std::size_t remaining() const { return size_ - position_; }

  std::uint8_t byte() { return empty() ? 0 : data_[position_++]; }

  bool boolean() { return (byte() & 1) != 0; }

  // A value in [lo, hi], taking only as many bytes as the width of the range needs, so that the
  // mutator's byte changes map to small, local changes of the value.
  template <std::integral T>
  T integer(T lo, T hi) {
    if (hi < lo) std::swap(lo, hi);
    using Wide = std::make_unsigned_t<T>;
    const std::uint64_t range = static_cast<std::uint64_t>(static_cast<Wide>(hi) - static_cast<Wide>(lo));
    std::uint64_t value = 0;
    for (std::uint64_t covered = range; covered != 0 && !empty(); covered >>= 8) value = (value << 8) | byte();
    if (range != std::numeric_limits<std::uint64_t>::max()) value %= range + 1;
    return static_cast<T>(static_cast<Wide>(static_cast<Wide>(lo) + static_cast<Wide>(value)));
  }

  // Up to max_length bytes. A backslash ends the text unless doubled (then it stands for one
  // backslash), as in libFuzzer's own provider, so that mutations inside a text keep the pieces that
  // follow it in place.
  std::string text(std::size_t max_length) {
    std::string result;
    while (result.size() < max_length && !empty()) {
      const char next = static_cast<char>(byte());
      if (next == '\\' && !empty()) {
        if (static_cast<char>(data_[position_]) != '\\') break;
        ++position_;
      }
      result.push_back(next);
    }
    return result;
  }

  std::string_view rest() {
    const std::string_view all(reinterpret_cast<const char*>(data_) + position_, remaining());
    position_ = size_;
    return all;
  }

  template <class T>
  const T& pick(std::span<const T> choices) {
    return choices[integer<std::size_t>(0, choices.size() - 1)];
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace tarvik::fuzzing
