// A firmware image built for our board, read from its ELF file with libelf: the bytes to load
// into flash and RAM, and the symbol table (addresses of variables and functions, and the
// function that holds an address, for fault messages).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::board::isa {

// An image that cannot be loaded; the message names the file and what is wrong with it.
class ElfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One loadable segment. Its file bytes go to `loadAddress` (where initial data sits in flash);
// `runAddress` is where the program uses it (RAM for data the startup code copies), and the
// bytes from `bytes.size()` up to `memorySize` there are zero.
struct LoadSegment {
  unsigned index = 0;  // the segment's index in the program header table
  std::uint32_t loadAddress = 0;
  std::uint32_t runAddress = 0;
  std::uint32_t memorySize = 0;
  std::vector<std::uint8_t> bytes;
};

enum class SymbolKind { Object, Function, Other };

struct Symbol {
  std::string name;
  std::uint32_t address = 0;  // for a function, without the Thumb bit
  std::uint32_t size = 0;
  SymbolKind kind = SymbolKind::Other;
};

class ElfImage {
 public:
  // Reads an executable for our board: ELF32, little-endian, ARM, every loadable segment within
  // flash or RAM, and a vector table whose initial stack pointer is a word address in RAM and
  // whose reset vector a Thumb address in flash or RAM. Throws ElfError otherwise.
  static ElfImage load(const std::filesystem::path& path);
  // The same from bytes already in memory; `name` stands for the file in messages.
  static ElfImage fromBytes(std::span<const std::uint8_t> bytes, std::string name);

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] std::uint32_t entry() const { return entry_; }
  [[nodiscard]] const std::vector<LoadSegment>& segments() const { return segments_; }

  // A named object or function (a global one if several share the name).
  [[nodiscard]] std::optional<Symbol> symbol(std::string_view name) const;
  // The function whose code holds `address`; a function of unknown size (an assembly label)
  // runs up to the next function.
  [[nodiscard]] std::optional<Symbol> functionContaining(std::uint32_t address) const;

 private:
  ElfImage() = default;

  std::string name_;
  std::uint32_t entry_ = 0;
  std::vector<LoadSegment> segments_;
  std::vector<Symbol> symbols_;    // by name, globals first among equal names
  std::vector<Symbol> functions_;  // by address, each with the end of its code as its size
};

}  // namespace tarvik::board::isa
