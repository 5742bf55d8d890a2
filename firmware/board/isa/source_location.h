// Where an instruction of an image comes from in its sources: the function, the file and the
// line, read from the ELF's line table and debug entries (libdw), with the functions the
// compiler inlined it into. For fault messages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "elf_image.h"

namespace tarvik::board::isa {

class ElfDwarf;

struct SourceLocation {
  std::string function;  // as the sources name it, with its parameters: "ecrireEnFlash()", "main()"
  std::string file;      // empty where no line information covers the address
  int line = 0;

  friend bool operator==(const SourceLocation&, const SourceLocation&) = default;
};

// "main() at firmware/images/fw_serie/main.cpp:14", "Default_Handler()" without line
// information, "startup.s:40" without a function; empty when nothing is known.
std::string describeLocation(const SourceLocation& location);

class SourceLocator {
 public:
  // `debug` and `image` (for the functions the debug information does not describe: assembly
  // without debug entries, an image built without -g) must outlive the locator. Files inside
  // `sourceTree` are named relative to it; an empty tree names every file as the ELF does.
  SourceLocator(const ElfDwarf& debug, const ElfImage& image, std::filesystem::path sourceTree);

  // The instruction at `address`, innermost first: the function holding it with the line of
  // the instruction, then, for each function it was inlined into, that function with the line
  // of the inlined call. Never empty; the one location of an address of no known function has
  // an empty function name.
  [[nodiscard]] std::vector<SourceLocation> locate(std::uint32_t address) const;

 private:
  [[nodiscard]] std::string symbolName(std::uint32_t address) const;
  [[nodiscard]] std::string shownPath(const char* file, const char* compileDirectory) const;

  const ElfDwarf& debug_;
  const ElfImage& image_;
  std::filesystem::path sourceTree_;
};

}  // namespace tarvik::board::isa
