// Reading an image with Debian's libelf; every check that can refuse a file says which file, which
// segment and which addresses.
#include "elf_image.h"

#include <fmt/format.h>
#include <gelf.h>
#include <libelf.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "memory_map.h"

namespace tarvik::board::isa {
namespace {

// Deleter for the libelf handle, so that elf_end runs on every path, including each refuse() that
// throws while the handle is open.
struct ElfCloser {
  void operator()(Elf* elf) const { elf_end(elf); }
};
using ElfHandle = std::unique_ptr<Elf, ElfCloser>;

// Every refusal is an ElfError whose message is "<name>: <what>". The tests check this prefix, and
// the fuzz target requires it.
[[noreturn]] void refuse(const std::string& name, std::string_view what) {
  throw ElfError(fmt::format("{}: {}", name, what));
}

// Reads libelf's most recent error. It falls back to a fixed text when libelf gives no message.
std::string libelfMessage() {
  const char* message = elf_errmsg(elf_errno());
  return message != nullptr ? message : "unknown libelf error";
}

// Used only to word the wrong-machine refusal. Machines not listed are shown by their number, for
// example "machine 62".
std::string machineName(unsigned machine) {
  switch (machine) {
    case EM_386: return "Intel 80386";
    case EM_X86_64: return "x86-64";
    case EM_AARCH64: return "AArch64";
    case EM_RISCV: return "RISC-V";
    case EM_MIPS: return "MIPS";
    default: return "machine " + std::to_string(machine);
  }
}

// Reached only for types other than ET_EXEC, which is why ET_EXEC has no case here.
std::string typeName(unsigned type) {
  switch (type) {
    case ET_REL: return "a relocatable object";
    case ET_DYN: return "a shared object";
    case ET_CORE: return "a core dump";
    default: return "ELF type " + std::to_string(type);
  }
}

// The ends are inclusive (end() - 1), for example "flash 0x00000000..0x0003ffff".
std::string mapText() {
  return fmt::format("flash {:#010x}..{:#010x} and RAM {:#010x}..{:#010x}", kFlash.base, kFlash.end() - 1, kRam.base,
                     kRam.end() - 1);
}

// The checks run from the identification bytes to the header fields. The class and byte order are
// tested from the identification before elf32_getehdr is tried, so a 64-bit or big-endian file
// gets its own message.
void checkHeader(Elf* elf, const std::string& name) {
  if (elf_kind(elf) != ELF_K_ELF) {
    refuse(name, "not an ELF file");
  }
  std::size_t identSize = 0;
  const char* ident = elf_getident(elf, &identSize);
  if (ident == nullptr || identSize < EI_NIDENT) {
    refuse(name, "not an ELF file (no identification)");
  }
  if (ident[EI_CLASS] != ELFCLASS32) {
    refuse(name, ident[EI_CLASS] == ELFCLASS64 ? "a 64-bit ELF file, not a 32-bit one"
                                               : "an ELF file of unknown class, not a 32-bit one");
  }
  if (ident[EI_DATA] != ELFDATA2LSB) {
    refuse(name, "a big-endian ELF file, not a little-endian one");
  }
  // Cannot be reached with a wrong class, because that was refused above. fromBytes relies on this
  // header being readable once the function returns.
  const Elf32_Ehdr* header = elf32_getehdr(elf);
  if (header == nullptr) {
    refuse(name, "unreadable ELF header: " + libelfMessage());
  }
  if (header->e_machine != EM_ARM) {
    refuse(name, fmt::format("built for {}, not ARM", machineName(header->e_machine)));
  }
  if (header->e_type != ET_EXEC) {
    refuse(name, fmt::format("{}, not an executable", typeName(header->e_type)));
  }
}

// `file` is the caller's original bytes: segment contents are copied from it and bounds are
// checked against its size. Segments that load nothing are skipped, and `index` keeps each
// segment's position in the header table.
std::vector<LoadSegment> readSegments(Elf* elf, std::span<const std::uint8_t> file, const std::string& name) {
  std::size_t count = 0;
  // elf_getphdrnum returns 0 on success.
  if (elf_getphdrnum(elf, &count) != 0) {
    refuse(name, "unreadable program header table: " + libelfMessage());
  }
  // libelf hands out the table where it lies in the file, which need not be aligned: each header
  // is copied out before it is read.
  const void* table = count > 0 ? elf32_getphdr(elf) : nullptr;
  // When count is 0 the table is never fetched, and the loop below does not run.
  if (count > 0 && table == nullptr) {
    refuse(name, "unreadable program header table: " + libelfMessage());
  }
  std::vector<LoadSegment> segments;
  for (std::size_t i = 0; i < count; ++i) {
    Elf32_Phdr ph;
    std::memcpy(&ph, static_cast<const unsigned char*>(table) + i * sizeof ph, sizeof ph);
    // PT_LOAD segments of zero size in both the file and memory contribute nothing, and are left
    // out of the result.
    if (ph.p_type != PT_LOAD || (ph.p_filesz == 0 && ph.p_memsz == 0)) {
      continue;
    }
    const std::string segment = fmt::format("segment {}", i);
    if (ph.p_filesz > ph.p_memsz) {
      refuse(name, fmt::format("{}: {} bytes in the file but only {} in memory", segment, ph.p_filesz, ph.p_memsz));
    }
    // Widened to 64 bits so the sum cannot wrap. With 32 bits, an offset of 0xFFFFFFF0 plus 0x20
    // file bytes would wrap to 0x10 and pass the check.
    if (std::uint64_t{ph.p_offset} + ph.p_filesz > file.size()) {
      refuse(name, fmt::format("{}: its {} bytes at file offset {:#x} lie past the end of the file ({} bytes)", segment,
                               ph.p_filesz, ph.p_offset, file.size()));
    }
    // A segment with no file bytes (zero-filled data) has nothing to load, so only its run range
    // is checked. The printed last address is widened so that it cannot wrap.
    if (ph.p_filesz > 0 && !inFlashOrRam(ph.p_paddr, ph.p_filesz)) {
      refuse(name, fmt::format("{}: load address {:#010x}..{:#010x} lies outside {}", segment, ph.p_paddr,
                               std::uint64_t{ph.p_paddr} + ph.p_filesz - 1, mapText()));
    }
    if (!inFlashOrRam(ph.p_vaddr, ph.p_memsz)) {
      refuse(name, fmt::format("{}: run address {:#010x}..{:#010x} lies outside {}", segment, ph.p_vaddr,
                               std::uint64_t{ph.p_vaddr} + ph.p_memsz - 1, mapText()));
    }
    LoadSegment loaded;
    loaded.index = static_cast<unsigned>(i);
    loaded.loadAddress = ph.p_paddr;
    loaded.runAddress = ph.p_vaddr;
    loaded.memorySize = ph.p_memsz;
    // In bounds, because the check above keeps p_offset + p_filesz within the file.
    const auto bytes = file.subspan(ph.p_offset, ph.p_filesz);
    loaded.bytes.assign(bytes.begin(), bytes.end());
    segments.push_back(std::move(loaded));
  }
  // At least one kept segment must carry file bytes. A file with no program headers reports "among
  // 0 program headers".
  if (std::none_of(segments.begin(), segments.end(), [](const LoadSegment& s) { return !s.bytes.empty(); })) {
    refuse(name, fmt::format("no loadable segment with bytes to load (among {} program headers)", count));
  }
  return segments;
}

// The word at `address` as reset finds it once the segments are loaded, in order, over erased
// flash (0xFF) and cleared RAM.
std::uint32_t loadedWord(const std::vector<LoadSegment>& segments, std::uint32_t address) {
  // Bytes are assembled little-endian: bytes 0x00, 0x10, 0x00, 0x20 from `address` up give
  // 0x20001000.
  std::uint32_t word = 0;
  for (std::uint32_t i = 0; i < 4; ++i) {
    const std::uint32_t at = address + i;
    std::uint8_t byte = kFlash.contains(at) ? 0xFF : 0x00;
    // Later segments overwrite earlier ones at the same byte, because the loop does not stop at
    // the first match.
    for (const LoadSegment& segment : segments) {
      // Compares the offset rather than loadAddress + size, so the comparison cannot overflow.
      if (at >= segment.loadAddress && at - segment.loadAddress < segment.bytes.size()) {
        byte = segment.bytes[at - segment.loadAddress];
      }
    }
    word |= std::uint32_t{byte} << (8 * i);
  }
  return word;
}

// What reset takes from the vector table: a file whose processor could not even start is
// refused as unusable, as a file of the wrong machine is.
void checkVectorTable(const std::vector<LoadSegment>& segments, const std::string& name) {
  // A segment needs only to overlap the first eight bytes of flash. Any of those bytes that no
  // segment covers read as erased flash in loadedWord.
  const bool loaded = std::any_of(segments.begin(), segments.end(), [](const LoadSegment& segment) {
    return !segment.bytes.empty() && segment.loadAddress < kFlash.base + 8 &&
           segment.loadAddress + segment.bytes.size() > kFlash.base;
  });
  if (!loaded) {
    refuse(name, fmt::format("no vector table: no segment loads the initial stack pointer and the reset vector at "
                             "{:#010x}..{:#010x}",
                             kFlash.base, kFlash.base + 7));
  }
  const std::uint32_t initialSp = loadedWord(segments, kFlash.base);
  const std::uint32_t resetVector = loadedWord(segments, kFlash.base + 4);
  const auto at = [](std::uint32_t address) { return fmt::format("{:#010x}", address); };
  // The word just below the stack pointer must be in RAM, since the first push stores there.
  // kRam.base + kRam.size passes, because its lower word is the last word of RAM. kRam.base fails,
  // and 0 fails because 0 - 4 wraps to 0xFFFFFFFC. The message therefore gives kRam.base + 4 ..
  // kRam.base + kRam.size.
  if (!kRam.contains(initialSp - 4, 4) || (initialSp & 3) != 0) {
    refuse(name, fmt::format("initial stack pointer {} (vector 0, at {}) is not a word address in RAM {}..{}",
                             at(initialSp), at(kFlash.base), at(kRam.base + 4), at(kRam.base + kRam.size)));
  }
  // Bit 0 must be set. With it cleared, the address must then hold a halfword in flash or RAM.
  if ((resetVector & 1) == 0 || !inFlashOrRam(resetVector & ~1u, 2)) {
    refuse(name, fmt::format("reset vector {} (vector 1, at {}) is not a Thumb address in flash or RAM{}",
                             at(resetVector), at(kFlash.base + 4),
                             (resetVector & 1) == 0 ? " (its lowest bit, the Thumb bit, is clear)" : ""));
  }
}

// Parallel vectors: binding[i] belongs to symbols[i]. The binding is kept only to rank symbols
// while sorting, and is not stored in Symbol.
struct SymbolTable {
  std::vector<Symbol> symbols;
  std::vector<int> binding;  // STB_LOCAL, STB_GLOBAL or STB_WEAK
};

// Among symbols of one name, a global one is meant; among functions at one address, the one
// that is not a weak alias (a default handler rather than each vector's name for it).
int nameRank(int binding) { return binding == STB_GLOBAL ? 0 : binding == STB_WEAK ? 1 : 2; }
// Lower ranks sort first. Bindings other than those named get 2 in both rankings.
int aliasRank(int binding) { return binding == STB_GLOBAL ? 0 : binding == STB_LOCAL ? 1 : 2; }

// Collects the symbols of every SHT_SYMTAB section. Sections with an entry size of 0 are skipped,
// which also keeps the division below from dividing by zero.
SymbolTable readSymbols(Elf* elf) {
  SymbolTable table;
  for (Elf_Scn* section = elf_nextscn(elf, nullptr); section != nullptr; section = elf_nextscn(elf, section)) {
    GElf_Shdr header;
    if (gelf_getshdr(section, &header) == nullptr || header.sh_type != SHT_SYMTAB || header.sh_entsize == 0) {
      continue;
    }
    Elf_Data* data = elf_getdata(section, nullptr);
    if (data == nullptr) {
      continue;
    }
    const std::size_t count = data->d_size / header.sh_entsize;
    for (std::size_t i = 0; i < count; ++i) {
      GElf_Sym sym;
      // Skips undefined symbols, symbols with no name, and entries gelf_getsym cannot read.
      if (gelf_getsym(data, static_cast<int>(i), &sym) == nullptr || sym.st_name == 0 || sym.st_shndx == SHN_UNDEF) {
        continue;
      }
      const int type = GELF_ST_TYPE(sym.st_info);
      if (type == STT_SECTION || type == STT_FILE) {
        continue;
      }
      // sh_link names the string table that holds this symbol table's names.
      const char* name = elf_strptr(elf, header.sh_link, sym.st_name);
      if (name == nullptr || name[0] == '\0' || name[0] == '$') {
        continue;  // unnamed, or an ARM mapping symbol ($t, $d)
      }
      Symbol symbol;
      symbol.name = name;
      symbol.size = static_cast<std::uint32_t>(sym.st_size);
      symbol.kind = type == STT_OBJECT ? SymbolKind::Object
                    : type == STT_FUNC ? SymbolKind::Function
                                       : SymbolKind::Other;
      symbol.address = static_cast<std::uint32_t>(sym.st_value);
      // Only function addresses lose the Thumb bit; object addresses are kept as they are.
      if (symbol.kind == SymbolKind::Function) {
        symbol.address &= ~1u;
      }
      table.symbols.push_back(std::move(symbol));
      table.binding.push_back(GELF_ST_BIND(sym.st_info));
    }
  }
  return table;
}

}  // namespace

ElfImage ElfImage::load(const std::filesystem::path& path) {
  const std::string name = path.string();
  std::ifstream in(path, std::ios::binary);
  // errno is read right after the failed open, so the message gives the system's reason, for
  // example "No such file or directory".
  if (!in) {
    refuse(name, fmt::format("cannot open: {}", std::strerror(errno)));
  }
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    refuse(name, "cannot read the file");
  }
  return fromBytes(bytes, name);
}

ElfImage ElfImage::fromBytes(std::span<const std::uint8_t> bytes, std::string name) {
  // A function-local static, so elf_version is called only once per process. Every later call
  // reuses the result.
  static const bool libelfReady = elf_version(EV_CURRENT) != EV_NONE;
  if (!libelfReady) {
    refuse(name, "libelf is out of date");
  }
  // Refuses short or non-ELF input before libelf sees it. Any input shorter than EI_NIDENT bytes,
  // or one whose first bytes are not the ELF magic, stops here.
  if (bytes.size() < EI_NIDENT || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) {
    refuse(name, "not an ELF file");
  }
  // libelf may convert the image in place: it gets its own copy.
  std::vector<char> copy(bytes.begin(), bytes.end());
  // `copy` is declared before the handle, so the handle is ended before the buffer it reads from
  // is freed.
  ElfHandle elf(elf_memory(copy.data(), copy.size()));
  if (!elf) {
    refuse(name, "not an ELF file: " + libelfMessage());
  }
  checkHeader(elf.get(), name);

  ElfImage image;
  image.name_ = std::move(name);
  // Cannot be null: checkHeader has already read this header successfully.
  image.entry_ = elf32_getehdr(elf.get())->e_entry;
  image.segments_ = readSegments(elf.get(), bytes, image.name_);
  // Runs after readSegments, because it reads the initial stack pointer and reset vector from the
  // loaded segments.
  checkVectorTable(image.segments_, image.name_);

  SymbolTable table = readSymbols(elf.get());
  std::vector<std::size_t> order(table.symbols.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    order[i] = i;
  }
  // Stable sort by name, then by nameRank. The best-ranked symbol of each name comes first, and
  // ties keep their order in the symbol table.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (table.symbols[a].name != table.symbols[b].name) {
      return table.symbols[a].name < table.symbols[b].name;
    }
    return nameRank(table.binding[a]) < nameRank(table.binding[b]);
  });
  std::vector<std::size_t> functions;
  // symbols_ takes this name order. Functions are collected here and then sorted again by address.
  for (std::size_t i : order) {
    image.symbols_.push_back(table.symbols[i]);
    if (table.symbols[i].kind == SymbolKind::Function) {
      functions.push_back(i);
    }
  }
  // Stable sort by address, then by aliasRank, so the preferred alias is the first at each
  // address.
  std::stable_sort(functions.begin(), functions.end(), [&](std::size_t a, std::size_t b) {
    if (table.symbols[a].address != table.symbols[b].address) {
      return table.symbols[a].address < table.symbols[b].address;
    }
    return aliasRank(table.binding[a]) < aliasRank(table.binding[b]);
  });
  // Keeps only the first function at each address. The other aliases stay in symbols_ but not in
  // functions_.
  for (std::size_t i : functions) {
    if (image.functions_.empty() || image.functions_.back().address != table.symbols[i].address) {
      image.functions_.push_back(table.symbols[i]);
    }
  }
  // A zero size becomes the gap to the next function: a label at 0x100 followed by a function at
  // 0x120 gets size 0x20.
  for (std::size_t i = 0; i + 1 < image.functions_.size(); ++i) {
    if (image.functions_[i].size == 0) {
      image.functions_[i].size = image.functions_[i + 1].address - image.functions_[i].address;
    }
  }
  return image;
}

std::optional<Symbol> ElfImage::symbol(std::string_view name) const {
  // Because of the sort, the first of several symbols with one name is the best-ranked one.
  const auto found = std::lower_bound(symbols_.begin(), symbols_.end(), name,
                                      [](const Symbol& s, std::string_view n) { return s.name < n; });
  if (found == symbols_.end() || found->name != name) {
    return std::nullopt;
  }
  return *found;
}

std::optional<Symbol> ElfImage::functionContaining(std::uint32_t address) const {
  // upper_bound finds the first function starting after `address`, so the one before it is the
  // last function starting at or below it. Its size decides the hit: with main at 0x200 and size
  // 0x40, 0x23E is in main and 0x240 is not.
  auto after = std::upper_bound(functions_.begin(), functions_.end(), address,
                                [](std::uint32_t a, const Symbol& s) { return a < s.address; });
  if (after == functions_.begin()) {
    return std::nullopt;
  }
  const Symbol& candidate = *std::prev(after);
  if (address - candidate.address < candidate.size) {
    return candidate;
  }
  return std::nullopt;
}

}  // namespace tarvik::board::isa
