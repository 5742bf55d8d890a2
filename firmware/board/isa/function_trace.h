// The image's functions entered and returned, as a program tracer shows them, found from the
// blocks of instructions the core runs and the image's symbols alone, without instrumenting the
// image: a shadow stack of the calls under way.
//
// A block that starts a function is an entry when it is reached from another function, or by a
// call (lr holds the end of the block before it: recursion); a loop back to a function's first
// instruction is not. The entry's lr is where the call returns: a later block there returns
// from it and from whatever it tail-called (entered with the same lr and sp: a tail call
// leaves the stack as its caller found it, while a call from the same place one level deeper
// finds it lower). A handler entered from an exception returns with its
// exception, and the firmware goes on as it was when the exception came.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "elf_image.h"

namespace tarvik::board::isa {

class FunctionTrace {
 public:
  // `function` entered (true) or returned.
  using Report = std::function<void(std::string_view function, bool entered)>;

  // Calls under way kept at most: deeper, the oldest are forgotten (their returns go unseen).
  static constexpr std::size_t kDeepest = 256;

  FunctionTrace(const ElfImage& image, Report report);

  // The core is about to run the block [address, address + size) with these lr and sp.
  void blockStarting(std::uint32_t address, std::uint32_t size, std::uint32_t lr, std::uint32_t sp);
  // The innermost handler's exception returned.
  void exceptionReturned();

 private:
  struct Frame {
    const std::string* function;
    std::uint32_t returnAddress;  // without the Thumb bit; unused for a handler
    std::uint32_t sp;             // at entry
    bool handler;
  };
  // Where the firmware was: the function of the last block run, and that block's end.
  struct Place {
    std::uint32_t functionStart = 0;
    std::uint32_t functionSize = 0;  // 0: in no function of the image
    std::uint32_t blockEnd = 0;
  };

  void returnTo(std::size_t frames);
  [[nodiscard]] bool inPlaceFunction(std::uint32_t address) const {
    return address - place_.functionStart < place_.functionSize;
  }
  void enter(const Symbol& function, std::uint32_t lr, std::uint32_t sp);

  const ElfImage& image_;
  Report report_;
  std::unordered_map<std::uint32_t, std::string> functionStarts_;
  std::deque<Frame> frames_;
  Place place_;
  // The place each handler under way interrupted, innermost last.
  std::vector<Place> interrupted_;
};

}  // namespace tarvik::board::isa
