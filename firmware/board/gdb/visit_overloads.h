// One visitor from several lambdas, for std::visit over the protocol's variants.
#pragma once

namespace tarvik::board::gdb {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace tarvik::board::gdb
