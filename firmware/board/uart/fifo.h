// A fixed-depth first-in first-out store, as the UART's hardware queues are: no allocation,
// and a full queue refuses more instead of growing.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>

namespace tarvik::board {

template <typename T, std::size_t Depth>
class Fifo {
 public:
  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] bool empty() const { return count_ == 0; }
  [[nodiscard]] bool full() const { return count_ == Depth; }
  static constexpr std::size_t capacity() { return Depth; }

  void push(const T& value) {
    if (full()) {
      throw std::logic_error("push onto a full hardware queue");
    }
    items_[(head_ + count_) % Depth] = value;
    ++count_;
  }
  [[nodiscard]] const T& front() const {
    if (empty()) {
      throw std::logic_error("front of an empty hardware queue");
    }
    return items_[head_];
  }
  T pop() {
    T value = front();
    head_ = (head_ + 1) % Depth;
    --count_;
    return value;
  }
  void clear() {
    head_ = 0;
    count_ = 0;
  }

 private:
  std::array<T, Depth> items_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace tarvik::board
