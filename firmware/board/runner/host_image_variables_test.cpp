// The variables of an image built as host code, read from its executable's debug information: the
// test image's own, every one `expect var` can read and nothing of the runner's, the board's or the
// libraries'; a file without debug information, or none at all, says so; and which sources count
// as an image's firmware.
#include "host_image_variables.h"

#include <gtest/gtest.h>

#include "described_variables.h"

#include <filesystem>
#include <set>
#include <string>

namespace tarvik::runner {
namespace {

namespace fs = std::filesystem;
using board::VariableType;

TEST(HostImageVariables, AreEveryVariableOfTheImagesFirmwareThatExpectVarCanRead) {
  const DebugInfoVariables found = readImageVariables(TARVIK_VARIABLES_IMAGE);
  const board::ImageVariables variables = found.variables();
  ASSERT_EQ(variables.unknownBecause(), "");
  // Left out: a function's own static, an int, a double, a pointer, one in a namespace; and every
  // variable of the runner and the board linked with the image.
  const std::set<DescribedVariable> expected{
      {"octet", VariableType::U8, 1},
      {"relatif", VariableType::I8, 1},
      {"mot", VariableType::U16, 2},
      {"ecart", VariableType::I16, 2},
      {"compteur", VariableType::U32, 4},
      {"consigne", VariableType::F32, 4},
      {"caractere", VariableType::U8, 1},
      {"texte", VariableType::Bytes, 8},
      {"octetsInternes", VariableType::Bytes, 3},
      {"titre", VariableType::Bytes, 8},
      {"mesures", VariableType::U16, 2},
  };
  EXPECT_EQ(described(variables), expected);
}

TEST(HostImageVariables, AFileWithoutThemSaysWhyNoneCanBeNamed) {
  const fs::path stripped = TARVIK_VARIABLES_IMAGE_STRIPPED;
  const fs::path missing = fs::path(TARVIK_VARIABLES_IMAGE_STRIPPED).replace_filename("no_such_image");
  struct Case {
    fs::path file;
    std::string why;
  };
  const Case cases[] = {
      {stripped, stripped.string() + " has no debug information for its variables: built without -g?"},
      {missing, "cannot read " + missing.string() + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    const DebugInfoVariables found = readImageVariables(c.file);
    EXPECT_TRUE(found.variables().list().empty()) << c.file;
    EXPECT_EQ(found.variables().unknownBecause(), c.why);
  }
}

// The folders of the sources that the build compiles as image firmware, each an image's own, a shared
// firmware module's or a test image's; not the folders above or below them, nor the host's code.
TEST(HostImageVariables, AnImagesFirmwareIsTheSourcesInTheFoldersOfImageFirmware) {
  const fs::path tree = TARVIK_SOURCE_DIR;
  struct Case {
    const char* source;
    bool firmware;
  };
  const Case cases[] = {
      {"firmware/images/fw_serie/main.cpp", true},
      {"firmware/images/fw_lcd_message/message_formation.cpp", true},
      {"firmware/mesure/mesure.cpp", true},
      {"firmware/frame/trame.cpp", true},
      {"firmware/board/runner/testdata/variables_image_module.cpp", true},
      {"firmware/images/main.cpp", false},
      {"firmware/images/fw_serie/module/main.cpp", false},
      {"firmware/board/runner/host_image_variables.cpp", false},
      {"firmware/board/backend/uart_component.cpp", false},
      {"firmware/frame_decoder/frame_decoder.cpp", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isImageFirmwareSource(tree / c.source), c.firmware) << c.source;
  }
}

}  // namespace
}  // namespace tarvik::runner
