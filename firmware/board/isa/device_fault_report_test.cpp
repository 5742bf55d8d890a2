// Call chains on the device's own images (the cortex-m3 preset's ELF files): run on a core with
// no gate, an image faults at its first component call, inside the gate stub (one that makes no
// call, fw_trame, is stopped after a while wherever it is). The chain from there must climb back
// to the reset handler, each caller at the line of its source that makes the call.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "call_chain.h"
#include "elf_dwarf.h"
#include "emulated_cortex_m3.h"
#include "memory_map.h"
#include "source_location.h"

namespace tarvik::board::isa {
namespace {

// Far more than any image's start-up takes to its first component call.
constexpr std::uint64_t kCycleBudget = 2'000'000;

std::vector<std::filesystem::path> deviceImages() {
  std::vector<std::filesystem::path> images;
  if (std::filesystem::is_directory(TARVIK_TARGET_BIN_DIR)) {
    for (const auto& entry : std::filesystem::directory_iterator(TARVIK_TARGET_BIN_DIR)) {
      if (entry.path().extension() == ".elf") {
        images.push_back(entry.path());
      }
    }
  }
  std::sort(images.begin(), images.end());
  return images;
}

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string sourceLine(const SourceLocation& location) {
  std::ifstream in(std::filesystem::path(TARVIK_SOURCE_DIR) / location.file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (number == location.line) {
      return line;
    }
  }
  return {};
}

// "descendre(unsigned char)" is called as "descendre".
std::string calledAs(const std::string& function) {
  const std::string name = function.substr(0, function.find('('));
  const auto scope = name.rfind("::");
  return scope == std::string::npos ? name : name.substr(scope + 2);
}

TEST(DeviceFaultReport, EveryImagesFirstComponentCallIsTracedBackToTheResetHandler) {
  const std::vector<std::filesystem::path> images = deviceImages();
  ASSERT_FALSE(images.empty()) << "no image in " TARVIK_TARGET_BIN_DIR
                               << ": build them first: cmake --preset cortex-m3 && cmake --build --preset cortex-m3";
  std::size_t faulted = 0;
  for (const std::filesystem::path& path : images) {
    SCOPED_TRACE(path.filename().string());
    const std::vector<std::uint8_t> bytes = fileBytes(path);
    EmulatedCortexM3 core(ElfImage::fromBytes(bytes, path.string()));
    core.onCycles([&core](std::uint64_t) {
      if (core.cycles() > kCycleBudget) {
        core.stop();
      }
    });
    const RunResult result = core.run();
    CoreRegisters registers{};
    if (result.fault) {
      ASSERT_EQ(result.fault->kind, "gate fault: this board has no gate");
      std::copy_n(result.fault->registers.begin(), registers.size(), registers.begin());
    } else {
      for (std::size_t i = 0; i < registers.size(); ++i) {
        registers[i] = core.readRegister(static_cast<CoreRegister>(i));
      }
    }

    const ElfDwarf debug(bytes);
    const SourceLocator locator(debug, core.image(), TARVIK_SOURCE_DIR);
    const ReadWord read = [&core](std::uint32_t address) -> std::optional<std::uint32_t> {
      return inFlashOrRam(address, 4) ? std::optional(core.readWord(address)) : std::nullopt;
    };
    const CallChain chain = unwindCallChain(debug, core.image(), registers, read);
    std::vector<std::vector<SourceLocation>> frames;
    for (const CallFrame& frame : chain.frames) {
      frames.push_back(locator.locate(frame.sourceAddress()));
    }

    ASSERT_GE(frames.size(), 3u);
    if (result.fault) {
      EXPECT_EQ(frames.front().front().file, "firmware/target/gate_stubs.c");
      ++faulted;
    }
    EXPECT_EQ(frames.back().front().function, "Reset_Handler()");
    EXPECT_EQ(frames.back().front().file, "firmware/target/startup.c");
    EXPECT_EQ(frames[frames.size() - 2].back().function, "main()");
    for (std::size_t i = 1; i < frames.size(); ++i) {
      const std::string callee = calledAs(frames[i - 1].back().function);
      const std::string line = sourceLine(frames[i].front());
      EXPECT_NE(line.find(callee + "("), std::string::npos)
          << describeLocation(frames[i].front()) << " does not call " << callee << ": " << line;
    }
    EXPECT_FALSE(chain.cut);
  }
  EXPECT_GE(faulted + 1, images.size()) << "only fw_trame makes no component call";
}

}  // namespace
}  // namespace tarvik::board::isa
