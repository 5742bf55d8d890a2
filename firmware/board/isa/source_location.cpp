// Locating addresses with libdw: the line table for the instruction's own line, and the tree of
// debug entries for the functions holding it, inlined calls included (dwarf_getscopes gives the
// lexical scopes of an inlined body, not the function it was inlined into, hence the walk here).
#include "source_location.h"

#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "elf_dwarf.h"
#include "symbol_names.h"

namespace tarvik::board::isa {
namespace {

// Malformed debug information cannot make the walk endless: it gives up after this many entries
// or this many nested scopes.
constexpr std::size_t kEntriesVisited = 200000;
constexpr unsigned kDeepestScope = 64;

// A C++ name as demangled (its parameters shown); a C name with empty parentheses.
std::string functionName(const char* symbol) {
  const std::string name(symbol);
  return demangledSymbol(name).value_or(name + "()");
}

const char* stringAttribute(Dwarf_Die* die, unsigned name) {
  Dwarf_Attribute attribute;
  return dwarf_attr_integrate(die, name, &attribute) != nullptr ? dwarf_formstring(&attribute) : nullptr;
}

std::optional<Dwarf_Word> unsignedAttribute(Dwarf_Die* die, unsigned name) {
  Dwarf_Attribute attribute;
  Dwarf_Word value = 0;
  if (dwarf_attr(die, name, &attribute) == nullptr || dwarf_formudata(&attribute, &value) != 0) {
    return std::nullopt;
  }
  return value;
}

// A function's entry, or an inlined call's (whose name is its origin's).
std::string nameOf(Dwarf_Die* function) {
  for (const unsigned attribute : {DW_AT_linkage_name, DW_AT_MIPS_linkage_name, DW_AT_name}) {
    if (const char* name = stringAttribute(function, attribute); name != nullptr && name[0] != '\0') {
      return functionName(name);
    }
  }
  return {};
}

bool isFunction(Dwarf_Die* die) {
  const int tag = dwarf_tag(die);
  return tag == DW_TAG_subprogram || tag == DW_TAG_inlined_subroutine;
}

// Appends the entries from below `parent` down to the innermost whose code holds `address`:
// functions, inlined calls and blocks, found through the namespaces and types that hold them.
void collectScopes(Dwarf_Die* parent, Dwarf_Addr address, std::vector<Dwarf_Die>& path, std::size_t& budget,
                   unsigned depth) {
  Dwarf_Die child;
  if (depth > kDeepestScope || dwarf_child(parent, &child) != 0) {
    return;
  }
  do {
    if (budget == 0) {
      return;
    }
    --budget;
    switch (dwarf_tag(&child)) {
      case DW_TAG_subprogram:
      case DW_TAG_inlined_subroutine:
      case DW_TAG_lexical_block:
        if (dwarf_haspc(&child, address) == 1) {
          path.push_back(child);
          collectScopes(&path.back(), address, path, budget, depth + 1);
          return;
        }
        break;
      case DW_TAG_namespace:
      case DW_TAG_class_type:
      case DW_TAG_structure_type:
      case DW_TAG_union_type: {
        const std::size_t before = path.size();
        collectScopes(&child, address, path, budget, depth + 1);
        if (path.size() > before) {
          return;
        }
        break;
      }
      default: break;
    }
  } while (dwarf_siblingof(&child, &child) == 0);
}

}  // namespace

std::string describeLocation(const SourceLocation& location) {
  const std::string where = location.file.empty() ? std::string{} : fmt::format("{}:{}", location.file, location.line);
  if (location.function.empty()) {
    return where;
  }
  return where.empty() ? location.function : fmt::format("{} at {}", location.function, where);
}

SourceLocator::SourceLocator(const ElfDwarf& debug, const ElfImage& image, std::filesystem::path sourceTree)
    : debug_(debug), image_(image), sourceTree_(sourceTree.lexically_normal()) {}

std::vector<SourceLocation> SourceLocator::locate(std::uint32_t address) const {
  Dwarf_Die unit;
  if (debug_.dwarf() == nullptr || dwarf_addrdie(debug_.dwarf(), address, &unit) == nullptr) {
    return {SourceLocation{symbolName(address), {}, 0}};
  }
  const char* compileDirectory = stringAttribute(&unit, DW_AT_comp_dir);
  SourceLocation innermost;
  int line = 0;
  if (Dwarf_Line* found = dwarf_getsrc_die(&unit, address); found != nullptr && dwarf_lineno(found, &line) == 0) {
    if (const char* file = dwarf_linesrc(found, nullptr, nullptr); file != nullptr) {
      innermost.file = shownPath(file, compileDirectory);
      innermost.line = line;
    }
  }
  std::vector<Dwarf_Die> scopes;
  std::size_t budget = kEntriesVisited;
  collectScopes(&unit, address, scopes, budget, 0);
  std::vector<Dwarf_Die*> functions;  // innermost first
  for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope) {
    if (isFunction(&*scope)) {
      functions.push_back(&*scope);
    }
  }

  Dwarf_Files* files = nullptr;
  std::size_t fileCount = 0;
  if (dwarf_getsrcfiles(&unit, &files, &fileCount) != 0) {
    files = nullptr;
  }
  std::vector<SourceLocation> located;
  SourceLocation next = std::move(innermost);
  for (Dwarf_Die* function : functions) {
    next.function = nameOf(function);
    located.push_back(std::move(next));
    next = SourceLocation{};
    // The function this one was inlined into is at the line of the inlined call.
    const auto callFile = unsignedAttribute(function, DW_AT_call_file);
    const auto callLine = unsignedAttribute(function, DW_AT_call_line);
    const char* file = files != nullptr && callFile && *callFile < fileCount
                           ? dwarf_filesrc(files, static_cast<std::size_t>(*callFile), nullptr, nullptr)
                           : nullptr;
    if (file != nullptr && callLine) {
      next.file = shownPath(file, compileDirectory);
      next.line = static_cast<int>(*callLine);
    }
  }
  // Code the debug entries do not describe (assembly), or a function they leave unnamed: the
  // symbol table names the function holding the address.
  if (located.empty()) {
    located.push_back(std::move(next));
  }
  if (located.back().function.empty()) {
    located.back().function = symbolName(address);
  }
  return located;
}

std::string SourceLocator::symbolName(std::uint32_t address) const {
  const std::optional<Symbol> symbol = image_.functionContaining(address);
  return symbol ? functionName(symbol->name.c_str()) : std::string{};
}

std::string SourceLocator::shownPath(const char* file, const char* compileDirectory) const {
  std::filesystem::path path(file);
  if (path.is_relative() && compileDirectory != nullptr) {
    path = std::filesystem::path(compileDirectory) / path;
  }
  path = path.lexically_normal();
  if (!sourceTree_.empty() && path.is_absolute()) {
    const std::filesystem::path relative = path.lexically_relative(sourceTree_);
    if (!relative.empty() && *relative.begin() != "..") {
      return relative.string();
    }
  }
  return path.string();
}

}  // namespace tarvik::board::isa
