// Loading built images with libelf: segments where flash and RAM expect them, symbols, and files
// refused with a message that names the file and what is wrong.
#include "elf_image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "isa_test_support.h"
#include "memory_map.h"
#include "scratch_directory.h"

namespace tarvik::board::isa {
namespace {

using testing::testImage;
using testing::testImagePath;

// No error check: a file that cannot be opened gives an empty vector.
std::vector<char> fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Looks for the segment whose run range holds `initiale`. That segment must run in RAM and load
// its bytes from flash, and those bytes must hold the variable's initial value.
TEST(ElfImage, InitialDataIsLoadedInFlashAndRunsInRam) {
  const ElfImage image = testImage("arith");
  const auto initiale = image.symbol("initiale");
  ASSERT_TRUE(initiale);
  const LoadSegment* data = nullptr;
  for (const LoadSegment& segment : image.segments()) {
    if (initiale->address >= segment.runAddress && initiale->address < segment.runAddress + segment.memorySize) {
      data = &segment;
    }
  }
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(kRam.contains(data->runAddress, data->memorySize));
  EXPECT_TRUE(kFlash.contains(data->loadAddress, data->bytes.size()));
  // `initiale` lies at the same offset in the segment's file bytes as it does in its run range.
  const std::size_t at = initiale->address - data->runAddress;
  ASSERT_LE(at + 4, data->bytes.size());
  EXPECT_EQ(std::vector<std::uint8_t>(data->bytes.begin() + static_cast<long>(at),
                                      data->bytes.begin() + static_cast<long>(at) + 4),
            (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(ElfImage, FindsSymbolsAndTheFunctionHoldingAnAddress) {
  const ElfImage image = testImage("arith");
  const auto somme = image.symbol("somme_carres");
  ASSERT_TRUE(somme);
  EXPECT_EQ(somme->kind, SymbolKind::Object);
  EXPECT_EQ(somme->size, 4u);
  EXPECT_TRUE(kRam.contains(somme->address, 4));

  const auto main = image.symbol("main");
  ASSERT_TRUE(main);
  EXPECT_EQ(main->kind, SymbolKind::Function);
  // Functions are listed without the Thumb bit, while entry() keeps it, as the Reset_Handler check
  // below shows.
  EXPECT_EQ(main->address % 2, 0u) << "function addresses are given without the Thumb bit";
  ASSERT_GT(main->size, 2u);
  EXPECT_EQ(image.functionContaining(main->address)->name, "main");
  // main->size - 2 is main's last halfword. main->size is the first address past main, which must
  // not report main.
  EXPECT_EQ(image.functionContaining(main->address + main->size - 2)->name, "main");
  const auto after = image.functionContaining(main->address + main->size);
  EXPECT_TRUE(!after || after->name != "main");

  const auto reset = image.symbol("Reset_Handler");
  ASSERT_TRUE(reset);
  EXPECT_EQ(image.entry(), reset->address | 1);
  EXPECT_FALSE(image.symbol("nulle_part"));
  // The start of RAM holds data, not code, so no function contains it.
  EXPECT_FALSE(image.functionContaining(kRam.base));
}

// `make` builds the file in the case's scratch directory. `expected` is matched as a prefix of the
// message.
struct RefusedFile {
  const char* what;
  std::function<std::filesystem::path(const test_support::ScratchDirectory&)> make;
  std::string expected;  // the message, after "<file>: "
};

// Copies arith.elf with one byte overwritten at `offset`. at() throws if the offset lies past the
// end of the file.
std::filesystem::path patchedCopy(const test_support::ScratchDirectory& scratch, const char* name, std::size_t offset,
                                  char value) {
  std::vector<char> bytes = fileBytes(testImagePath("arith.elf"));
  bytes.at(offset) = value;
  const auto path = scratch / name;
  writeFile(path, bytes);
  return path;
}

// Each case names the refusal it expects. The text file is 18 bytes, long enough to pass the
// length check in fromBytes, so it is refused by the magic test. /proc/self/exe is this test's own
// host executable.
TEST(ElfImage, RefusesFilesItCannotRunNamingThem) {
  const RefusedFile cases[] = {
      {"a missing file", [](const auto& s) { return s / "absent.elf"; }, "cannot open: No such file or directory"},
      {"a text file",
       [](const auto& s) {
         const auto path = s / "texte.elf";
         writeFile(path, {'b', 'o', 'n', 'j', 'o', 'u', 'r', '\n', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
         return path;
       },
       "not an ELF file"},
      {"a 64-bit executable", [](const auto&) { return std::filesystem::path("/proc/self/exe"); },
       "a 64-bit ELF file, not a 32-bit one"},
      {"a big-endian file", [](const auto& s) { return patchedCopy(s, "grand_boutiste.elf", 5, 2); },
       "a big-endian ELF file, not a little-endian one"},
      {"another machine", [](const auto& s) { return patchedCopy(s, "i386.elf", 18, 3); },
       "built for Intel 80386, not ARM"},
      {"no program headers", [](const auto& s) { return patchedCopy(s, "sans_segment.elf", 44, 0); },
       "no loadable segment with bytes to load (among 0 program headers)"},
      {"an object file", [](const auto&) { return testImagePath("arith.o"); },
       "a relocatable object, not an executable"},
      {"a segment outside the map", [](const auto&) { return testImagePath("outside.elf"); }, "segment "},
      {"a truncated file",
       [](const auto& s) {
         // Cut to 200 bytes. The expected "segment " prefix means the refusal comes from a segment
         // whose bytes lie past the new end.
         std::vector<char> bytes = fileBytes(testImagePath("arith.elf"));
         bytes.resize(200);
         const auto path = s / "tronque.elf";
         writeFile(path, bytes);
         return path;
       },
       "segment "},
  };
  // A new scratch directory for each case, so files made by one case cannot affect another.
  for (const auto& c : cases) {
    const test_support::ScratchDirectory scratch;
    const std::filesystem::path path = c.make(scratch);
    try {
      (void)ElfImage::load(path);
      ADD_FAILURE() << c.what << " was loaded";
    } catch (const ElfError& error) {
      const std::string message = error.what();
      // rfind(..., 0) == 0 is a prefix test: the message must start with "<path>: " followed by
      // the expected text.
      EXPECT_EQ(message.rfind(path.string() + ": " + c.expected, 0), 0u) << c.what << ": " << message;
    }
  }
}

// The refusal gives the segment's addresses and both regions as inclusive ranges.
TEST(ElfImage, ASegmentOutsideTheMapIsNamedWithItsAddresses) {
  const auto path = testImagePath("outside.elf");
  try {
    (void)ElfImage::load(path);
    FAIL() << "loaded";
  } catch (const ElfError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("0x30000000..0x30000003 lies outside flash 0x00000000..0x0003ffff and RAM "
                           "0x20000000..0x2000ffff"),
              std::string::npos)
        << message;
  }
}

}  // namespace
}  // namespace tarvik::board::isa
