// Fuzz target of the text commands of the three block libraries, sent through mexFunction as the
// driver sends them: a command word (mostly a known one, sometimes any text or no text at all)
// and arguments of every class, shape and value, nested in structs and cells. Each library answers
// or raises its error with a text, never crashes, and gives the same outcome when asked again; a
// checksum it answers is a 1x4 double.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "array_json.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "sim_fuzz_support.h"
#include "simulator/loaded_library.h"

using namespace tarvik::sim;
using tarvik::chart::Array;
using tarvik::chart::ArrayClass;
using tarvik::fuzzing::FuzzInput;

namespace {

constexpr std::array<const char*, 3> kModels = {"tarvik_complet_IHM", "tarvik_RearmementDeclenchement2",
                                                "tarvik_RearmementDeclenchement"};
constexpr std::array<const char*, 6> kCommands = {
    "sf_get_check_sum", "get_autoinheritance_info", "get_eml_resolved_functions_info", "sf_mex_unlock",
    "sf_debug_api",     "sf_get_check_sum"};
// Words the commands look for in their arguments.
constexpr std::array<const char*, 9> kWords = {"chart",
                                               "machine",
                                               "makefile",
                                               "target",
                                               "exportedFcn",
                                               "tarvik_complet_IHM",
                                               "tarvik_RearmementDeclenchement2",
                                               "tarvik_RearmementDeclenchement",
                                               ""};
constexpr std::array<ArrayClass, 4> kNumericClasses = {ArrayClass::Double, ArrayClass::Logical, ArrayClass::UInt8,
                                                       ArrayClass::UInt16};

struct Loaded {
  std::ostringstream console;
  std::vector<std::unique_ptr<LoadedLibrary>> libraries;
  Loaded() {
    for (const char* model : kModels) {
      libraries.push_back(std::make_unique<LoadedLibrary>(fuzzing::blockLibrary(model), console));
    }
  }
};

double number(FuzzInput& in) {
  constexpr double kSpecial[] = {0.0,
                                 1.0,
                                 2.0,
                                 3.0,
                                 -1.0,
                                 0.5,
                                 64.0,
                                 65536.0,
                                 2147483648.0,
                                 9.3e18,
                                 1e300,
                                 -1e300,
                                 std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::denorm_min()};
  if (in.boolean()) return in.pick(std::span<const double>(kSpecial));
  return std::bit_cast<double>(in.integer<std::uint64_t>(0, std::numeric_limits<std::uint64_t>::max()));
}

Array::Ptr randomArray(FuzzInput& in, int depth) {
  switch (in.integer<int>(0, depth < 3 ? 6 : 4)) {
    case 0: return Array::string(in.pick(std::span<const char* const>(kWords)));
    case 1: return Array::string(in.text(24));
    case 2: return Array::doubleScalar(number(in));
    case 3: {
      const ArrayClass cls = in.pick(std::span<const ArrayClass>(kNumericClasses));
      auto matrix = Array::numeric(cls, in.integer<std::size_t>(0, 3), in.integer<std::size_t>(0, 3));
      for (std::size_t i = 0; i < matrix->numel(); ++i) matrix->setNumberAt(i, number(in));
      if (cls == ArrayClass::Double && in.boolean()) matrix->makeComplex();
      return matrix;
    }
    case 4: {
      auto complex = Array::doubleScalar(number(in));
      complex->makeComplex();
      return complex;
    }
    case 5: {
      std::vector<std::string> fields;
      for (int f = in.integer<int>(0, 3); f > 0; --f) fields.push_back(in.text(8));
      auto record = Array::structMatrix(in.integer<std::size_t>(0, 2), in.integer<std::size_t>(0, 2), fields);
      for (std::size_t e = 0; e < record->numel(); ++e) {
        for (const auto& field : fields) {
          if (in.boolean()) record->setField(e, field, randomArray(in, depth + 1));
        }
      }
      return record;
    }
    default: {
      auto cells = Array::cellColumn(in.integer<std::size_t>(0, 3));
      for (std::size_t i = 0; i < cells->numel(); ++i) {
        if (in.boolean()) cells->setCell(i, randomArray(in, depth + 1));
      }
      return cells;
    }
  }
}

// The answer as JSON, or the error's text.
std::string outcome(LoadedLibrary& library, const std::vector<Array::Ptr>& arguments, const std::string& shown) {
  try {
    const Array::Ptr answer = library.command(arguments);
    return "answer " + arrayToJson(answer.get()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const LibraryError& e) {
    TARVIK_FUZZ_REQUIRE(std::string(e.what()).size() > 0, "an error without a text for {}", shown);
    return std::string("error ") + e.what();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Loaded loaded;
  loaded.console.str("");
  FuzzInput in(data, size);
  const std::size_t which = in.integer<std::size_t>(0, kModels.size() - 1);
  LoadedLibrary& library = *loaded.libraries[which];

  std::vector<Array::Ptr> arguments;
  const int first = in.integer<int>(0, 7);
  if (first < 6) arguments.push_back(Array::string(kCommands[static_cast<std::size_t>(first)]));
  else if (first == 6) arguments.push_back(Array::string(in.text(24)));
  else arguments.push_back(randomArray(in, 0));
  for (int n = in.integer<int>(0, 5); n > 0; --n) arguments.push_back(randomArray(in, 0));

  std::string shown = kModels[which];
  for (const auto& argument : arguments) {
    shown += ' ';
    shown += argument->describe();
  }
  const std::string answer = outcome(library, arguments, shown);
  TARVIK_FUZZ_REQUIRE(outcome(library, arguments, shown) == answer, "{} answered differently when asked again", shown);
  if (arguments[0]->isText() && arguments[0]->text() == "sf_get_check_sum" && answer.starts_with("answer ")) {
    const Array::Ptr checksum = library.command(arguments);
    TARVIK_FUZZ_REQUIRE(
        checksum && checksum->isClass(ArrayClass::Double) && checksum->rows() == 1 && checksum->cols() == 4,
        "{} answered a checksum that is not a 1x4 double", shown);
  }
  return 0;
}
