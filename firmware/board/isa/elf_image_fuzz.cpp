// Fuzz target of the image loader: any bytes given as an ELF file.
//
// Promises: the bytes load, or are refused with an ElfError that starts with the file's name, is
// one short line and is the same when the same bytes are read again; nothing else is thrown.
// A loaded image has something to load, every segment's bytes and run range inside flash or RAM, never more file
// bytes than memory, and reads the same twice; every function found for an address holds it,
// and every symbol is found again by its name.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "elf_image.h"
#include "fuzz_check.h"
#include "memory_map.h"

namespace {

using tarvik::board::isa::ElfError;
using tarvik::board::isa::ElfImage;

constexpr const char* kName = "fuzz.elf";
constexpr std::size_t kLongestMessage = 512;

struct Outcome {
  std::optional<ElfImage> image;
  std::string error;
};

Outcome load(std::span<const std::uint8_t> bytes) {
  try {
    return {ElfImage::fromBytes(bytes, kName), {}};
  } catch (const ElfError& refused) {
    return {std::nullopt, refused.what()};
  }
}

bool sameSegments(const ElfImage& a, const ElfImage& b) {
  if (a.entry() != b.entry() || a.segments().size() != b.segments().size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.segments().size(); ++i) {
    const auto& x = a.segments()[i];
    const auto& y = b.segments()[i];
    if (x.index != y.index || x.loadAddress != y.loadAddress || x.runAddress != y.runAddress ||
        x.memorySize != y.memorySize || x.bytes != y.bytes) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvik::board::isa;
  const std::span<const std::uint8_t> bytes(data, size);
  const Outcome first = load(bytes);
  const Outcome second = load(bytes);
  if (!first.image) {
    TARVIK_FUZZ_REQUIRE(first.error.rfind(std::string(kName) + ": ", 0) == 0, "refusal without the file: {}",
                        first.error);
    TARVIK_FUZZ_REQUIRE(first.error.size() <= kLongestMessage && first.error.find('\n') == std::string::npos,
                        "refusal not one short line: {}", first.error);
    TARVIK_FUZZ_REQUIRE(!second.image && second.error == first.error, "read again: {} then {}", first.error,
                        second.error);
    return 0;
  }
  const ElfImage& image = *first.image;
  TARVIK_FUZZ_REQUIRE(second.image && sameSegments(image, *second.image), "read again differently");
  TARVIK_FUZZ_REQUIRE(!image.segments().empty(), "loaded with nothing to load");
  for (const LoadSegment& segment : image.segments()) {
    TARVIK_FUZZ_REQUIRE(segment.bytes.size() <= segment.memorySize, "segment {}: {} file bytes, {} in memory",
                        segment.index, segment.bytes.size(), segment.memorySize);
    TARVIK_FUZZ_REQUIRE(segment.bytes.empty() || inFlashOrRam(segment.loadAddress, segment.bytes.size()),
                        "segment {} loads at {:#x} outside the map", segment.index, segment.loadAddress);
    TARVIK_FUZZ_REQUIRE(inFlashOrRam(segment.runAddress, segment.memorySize),
                        "segment {} runs at {:#x} outside the map", segment.index, segment.runAddress);
    for (const std::uint32_t address : {segment.runAddress, segment.loadAddress}) {
      if (const auto function = image.functionContaining(address)) {
        TARVIK_FUZZ_REQUIRE(address - function->address < function->size, "{} does not hold {:#x}", function->name,
                            address);
        const auto byName = image.symbol(function->name);
        TARVIK_FUZZ_REQUIRE(byName && byName->name == function->name, "{} not found by its name", function->name);
      }
    }
  }
  return 0;
}
