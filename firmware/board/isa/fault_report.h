// What a run says about a fault of the image without a debugger: what happened and where in the
// sources, along the call chain, on one line; then the registers, as a debugger lists them.
//
//   write to flash at 0x00000400, in ecrireEnFlash() at firmware/target/faults/ecriture_flash.cpp:8,
//   called from main() at firmware/target/faults/ecriture_flash.cpp:14, called from Reset_Handler() at ...
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "call_chain.h"
#include "elf_image.h"
#include "emulated_cortex_m3.h"

namespace tarvik::board::isa {

struct FaultReport {
  std::string summary;    // one line, without its end
  std::string registers;  // a few lines, each ended
};

// `elf` holds the image file's bytes, for its debug information (without any, functions are
// named from the symbol table and the chain stops at the fault); `read` gives the memory as the
// fault left it. Files inside `sourceTree` are named relative to it.
FaultReport reportFault(const Fault& fault, std::span<const std::uint8_t> elf, const ElfImage& image,
                        const ReadWord& read, const std::filesystem::path& sourceTree);

// r0-r12, sp, lr, pc and xPSR, in the order of Fault::registers: four lines, four registers to a
// line and xPSR after pc.
std::string formatRegisters(const std::array<std::uint32_t, 17>& registers);

}  // namespace tarvik::board::isa
