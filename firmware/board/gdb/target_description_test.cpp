// target.xml as gdb reads it: an ARM M-profile core whose registers are numbered 0 to 22 in the
// order the session sends them, in the two features gdb looks for.
#include "target_description.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_patterns.h"

namespace tarvik::board::gdb {
namespace {

// One reg element read back from the document, tagged with the feature that was open where it
// appears.
struct DescribedRegister {
  std::string feature;
  std::string name;
  int bitsize;
  int regnum;
  std::string type;
};

// The registers in document order, each with the feature that holds it.
std::vector<DescribedRegister> describedRegisters(const std::string& xml) {
  std::vector<DescribedRegister> registers;
  std::string feature;
  // Each match is either a feature opening tag (group 1) or a reg element (groups 2 to 5). The
  // attributes must appear in exactly the order describeTarget writes them, or that reg goes
  // unmatched and the size check fails.
  for (const auto& match : test_support::allMatches(
           xml,
           R"re(<feature name="([^"]+)">|<reg name="([^"]+)" bitsize="(\d+)" regnum="(\d+)" type="([^"]+)"/>)re")) {
    // Group 1 is non-empty only for a feature tag. Each reg takes the last feature seen, and a reg
    // before any feature would get an empty one.
    if (!match[1].empty()) {
      feature = match[1];
    } else {
      registers.push_back({feature, match[2], std::stoi(match[3]), std::stoi(match[4]), match[5]});
    }
  }
  return registers;
}

TEST(TargetDescription, NumbersTheRegistersAsTheSessionSendsThem) {
  const std::vector<std::string> names = {"r0",   "r1",  "r2",  "r3",      "r4",      "r5",        "r6",     "r7",
                                          "r8",   "r9",  "r10", "r11",     "r12",     "sp",        "lr",     "pc",
                                          "xpsr", "msp", "psp", "primask", "basepri", "faultmask", "control"};
  const std::vector<DescribedRegister> registers = describedRegisters(targetDescriptionXml());
  // ASSERT rather than EXPECT, so the loop never indexes past the registers actually found.
  ASSERT_EQ(registers.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(registers[i].name, names[i]);
    // A regnum equal to the position proves the numbering runs from 0 with no gaps.
    EXPECT_EQ(registers[i].regnum, static_cast<int>(i)) << names[i];
    EXPECT_EQ(registers[i].bitsize, 32) << names[i];
    // Indices 0 to 16 (r0 to xpsr) belong to the core feature, and 17 to 22 to the system one.
    EXPECT_EQ(registers[i].feature, i <= 16 ? "org.gnu.gdb.arm.m-profile" : "org.gnu.gdb.arm.m-system") << names[i];
  }
  // Indexing by the header's constants also checks that they match document order.
  EXPECT_EQ(registers[kSpRegister].type, "data_ptr");
  EXPECT_EQ(registers[kPcRegister].type, "code_ptr");
  EXPECT_EQ(registers[kXpsrRegister].type, "int");
}

TEST(TargetDescription, IsAWellFormedDocumentForTheArmArchitecture) {
  const std::string& xml = targetDescriptionXml();
  // rfind from position 0 returns 0 only if the document begins with the prolog.
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\"?>\n<!DOCTYPE target SYSTEM \"gdb-target.dtd\">\n", 0), 0u);
  EXPECT_NE(xml.find("<architecture>arm</architecture>"), std::string::npos);
  // Every element closed, in order.
  std::vector<std::string> open;
  // Group 1 is the slash of a closing tag, group 2 the name, and group 3 a self-closing slash. The
  // prolog and DOCTYPE start with '?' and '!', which the name pattern skips.
  for (const auto& match : test_support::allMatches(xml, R"re(<(/?)([a-z]+)[^>]*?(/?)>)re")) {
    if (!match[3].empty()) {
      continue;  // <reg .../>
    }
    if (match[1].empty()) {
      open.push_back(match[2]);
    } else {
      ASSERT_FALSE(open.empty()) << "</" << match[2] << "> closes nothing";
      // Each closing tag must match the most recently opened one.
      EXPECT_EQ(open.back(), match[2]);
      open.pop_back();
    }
  }
  // After the last tag, no element may remain open.
  EXPECT_TRUE(open.empty());
}

}  // namespace
}  // namespace tarvik::board::gdb
