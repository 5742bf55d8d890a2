// Runs an image in-process on a board the test owns, so that a test can look inside the models
// (a converter powered or not, an interrupt line, the bus traffic) as well as at the image's
// variables. Every test starts from a fresh board and the image's variables as they were at reset.
#pragma once

#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "runner/image_variables.h"
#include "runner/variable_memory.h"
#include "virtual_board/virtual_board.h"

int tarvik_image_main(void);

namespace tarvik::board {

class ImageUnderTest {
 public:
  ImageUnderTest() { restoreResetValues(); }
  ImageUnderTest(const ImageUnderTest&) = delete;
  ImageUnderTest& operator=(const ImageUnderTest&) = delete;

  // Runs the image from reset until `end` of virtual time.
  void runUntil(Nanoseconds end) {
    const auto stop = board.scheduler.addEvent("end of test run", [this] { board.context().requestStop(); });
    board.scheduler.schedule(stop, end);
    try {
      tarvik_image_main();
    } catch (const RunEnded&) {
    }
  }

  VirtualBoard board;

 private:
  BoardInstallation installation_{board};

  // The image's variables, every one: a test that cannot reset them must not run on what the
  // previous one left.
  static ImageVariables variables() {
    const ImageVariables variables = imageVariables();
    if (!variables.unknownBecause().empty()) {
      throw std::runtime_error("cannot reset the image's variables: " + std::string(variables.unknownBecause()));
    }
    return variables;
  }

  // The variables' bytes as the image left reset, taken before any run in this process.
  static std::vector<std::vector<std::byte>>& resetValues() {
    static std::vector<std::vector<std::byte>> values = [] {
      std::vector<std::vector<std::byte>> saved;
      for (const ImageVariable& v : variables()) {
        const auto* bytes = const_cast<const std::byte*>(hostBytes(v));
        saved.emplace_back(bytes, bytes + v.size);
      }
      return saved;
    }();
    return values;
  }

  // Only a variable that changed is written back: the constants among them lie in read-only
  // memory.
  static void restoreResetValues() {
    const auto& saved = resetValues();
    std::size_t index = 0;
    for (const ImageVariable& v : variables()) {
      auto* bytes = const_cast<std::byte*>(hostBytes(v));
      const std::vector<std::byte>& atReset = saved[index++];
      if (std::memcmp(bytes, atReset.data(), v.size) != 0) {
        std::memcpy(bytes, atReset.data(), v.size);
      }
    }
  }
};

}  // namespace tarvik::board
