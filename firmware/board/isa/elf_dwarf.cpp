// Opening the debug information; every step may find nothing, none may fail the caller.
#include "elf_dwarf.h"

namespace tarvik::board::isa {

ElfDwarf::ElfDwarf(std::span<const std::uint8_t> elf) : bytes_(elf.begin(), elf.end()) {
  if (elf_version(EV_CURRENT) == EV_NONE || bytes_.empty()) {
    return;
  }
  elf_ = elf_memory(bytes_.data(), bytes_.size());
  if (elf_ == nullptr || elf_kind(elf_) != ELF_K_ELF) {
    return;
  }
  dwarf_ = dwarf_begin_elf(elf_, DWARF_C_READ, nullptr);
  if (dwarf_ != nullptr) {
    debugFrame_ = dwarf_getcfi(dwarf_);
  }
  if (debugFrame_ == nullptr) {
    ehFrame_ = dwarf_getcfi_elf(elf_);
  }
}

ElfDwarf::~ElfDwarf() {
  if (ehFrame_ != nullptr) {
    dwarf_cfi_end(ehFrame_);
  }
  if (dwarf_ != nullptr) {
    dwarf_end(dwarf_);
  }
  if (elf_ != nullptr) {
    elf_end(elf_);
  }
}

}  // namespace tarvik::board::isa
