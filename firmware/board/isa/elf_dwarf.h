// An image's debug information opened with elfutils' libdw from the ELF file's bytes, for the
// readers that locate addresses in the sources and unwind the stack. Only their sources include
// this header: libdw stays out of everything else's.
#pragma once

#include <dwarf.h>
#include <elfutils/libdw.h>
#include <libelf.h>

#include <cstdint>
#include <span>
#include <vector>

namespace tarvik::board::isa {

class ElfDwarf {
 public:
  // Never throws for what the bytes hold: bytes that are no ELF, or an ELF without debug
  // information, give a handle whose dwarf() is null, and the readers then know less.
  explicit ElfDwarf(std::span<const std::uint8_t> elf);
  ~ElfDwarf();
  ElfDwarf(const ElfDwarf&) = delete;
  ElfDwarf& operator=(const ElfDwarf&) = delete;

  [[nodiscard]] Dwarf* dwarf() const { return dwarf_; }
  // The call-frame information: .debug_frame, where GCC puts it for this target, else
  // .eh_frame; null when the file has neither.
  [[nodiscard]] Dwarf_CFI* cfi() const { return debugFrame_ != nullptr ? debugFrame_ : ehFrame_; }

 private:
  std::vector<char> bytes_;  // libelf reads from here, and may convert it in place
  Elf* elf_ = nullptr;
  Dwarf* dwarf_ = nullptr;
  Dwarf_CFI* debugFrame_ = nullptr;  // owned by dwarf_
  Dwarf_CFI* ehFrame_ = nullptr;     // owned here
};

}  // namespace tarvik::board::isa
