// The table of operations against the component headers: every function a header declares is
// a row (or one of the application's own handlers, which the layer calls, never implements),
// every row is a declared function, and names and numbers are each used once. A function added
// to a header without its row would have no stub on the target.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "file_text.h"
#include "gate.h"
#include "text_patterns.h"

namespace tarvik::board {
namespace {

struct Row {
  unsigned number;
  std::string name;
};

std::vector<Row> tableRows() {
  return {
#define TARVIK_OPERATION_0(number, result, name) {number, #name},
#define TARVIK_OPERATION_1(number, result, name, kind0) {number, #name},
#define TARVIK_OPERATION_2(number, result, name, kind0, kind1) {number, #name},
#include "component_operations.def"
#undef TARVIK_OPERATION_0
#undef TARVIK_OPERATION_1
#undef TARVIK_OPERATION_2
  };
}

// Written by the application, called by the vector table or the board.
const std::set<std::string> kApplicationHandlers = {"ADC_SAR_1_ISR", "ADC_SAR_BAT_ISR", "ISR_COMPTEUR_Interrupt",
                                                    "ISR_1_Interrupt"};

// A header's text without comments and preprocessor lines (the ClearDisplay macros look like
// calls).
std::string withoutCommentsAndDirectives(const std::string& header) {
  std::string text = test_support::replaceAll(header, R"(/\*[\s\S]*?\*/)", " ");
  text = test_support::replaceAll(text, R"(//[^\n]*)", " ");
  return test_support::replaceAll(text, R"((^|\n)[ \t]*#[^\n]*)", "\n");
}

// Function name -> the header declaring it.
std::map<std::string, std::string> declaredFunctions(std::string_view text, const std::string& header) {
  std::map<std::string, std::string> functions;
  for (const auto& declaration :
       test_support::allMatches(std::string(text), R"(\b([A-Za-z_]\w*)\s*\(([^;{}()]*)\)\s*;)")) {
    functions.emplace(declaration[1], header);
  }
  return functions;
}

std::map<std::string, std::string> declaredInAllHeaders() {
  std::map<std::string, std::string> functions;
  for (const auto& entry : std::filesystem::directory_iterator(TARVIK_COMPONENT_HEADERS_DIR)) {
    if (entry.path().extension() == ".h") {
      const std::string header = entry.path().filename().string();
      functions.merge(declaredFunctions(withoutCommentsAndDirectives(test_support::fileText(entry.path())), header));
    }
  }
  return functions;
}

TEST(GateTable, TheDeclarationReaderFindsFunctionsAndNothingElse) {
  const std::string header = R"(
#define LCD_1_ClearDisplay() LCD_1_WriteControl(0x01u)
typedef void (*cyisraddress)(void);
extern const uint8* LCD_Char_1_glyphTable;
// void Commented_Out(void);
/* uint8 Also_Commented(uint8 x); */
void LCD_1_Position(uint8 row, uint8 column);
void LCD_1_PrintString(char8 const string[]);
int16 ADC_SAR_1_GetResult16(void);
)";
  std::set<std::string> names;
  for (const auto& [name, file] : declaredFunctions(withoutCommentsAndDirectives(header), "x.h")) {
    names.insert(name);
  }
  EXPECT_EQ(names, (std::set<std::string>{"LCD_1_Position", "LCD_1_PrintString", "ADC_SAR_1_GetResult16"}));
}

TEST(GateTable, EveryDeclaredOperationHasOneRowAndEveryRowIsDeclared) {
  const auto declared = declaredInAllHeaders();
  ASSERT_FALSE(declared.empty()) << "no declarations read from " << TARVIK_COMPONENT_HEADERS_DIR;
  for (const std::string& handler : kApplicationHandlers) {
    EXPECT_TRUE(declared.contains(handler)) << handler << " is no longer declared; update the list of handlers";
  }

  std::set<std::string> rows;
  std::set<unsigned> numbers;
  for (const Row& row : tableRows()) {
    EXPECT_TRUE(rows.insert(row.name).second) << row.name << " has two rows";
    EXPECT_TRUE(numbers.insert(row.number).second) << "number " << row.number << " is used twice";
    EXPECT_NE(row.number, TARVIK_GATE_NO_OPERATION) << row.name;
    EXPECT_FALSE(kApplicationHandlers.contains(row.name)) << row.name << " is the application's, not an operation";
    EXPECT_TRUE(declared.contains(row.name)) << row.name << " has a row but no component header declares it";
  }
  for (const auto& [name, header] : declared) {
    if (!kApplicationHandlers.contains(name)) {
      EXPECT_TRUE(rows.contains(name)) << name << " (" << header << ") has no row in component_operations.def";
    }
  }
}

}  // namespace
}  // namespace tarvik::board
