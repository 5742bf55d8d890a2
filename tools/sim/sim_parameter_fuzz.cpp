// Fuzz target of the driver's `--param` values. The bytes are the value's text (up to its first
// NUL, as a command line would carry it). Read on its own, it gives a double matrix that reads back
// the same when written out again, or a refusal that quotes the text. Given to the leak chart's
// debitMaxi through the command line, with the chart's other parameters, it is refused before any
// output exists (status 2 naming the option, or status 1 with the library's error), or the run of
// two steps goes on, and a rerun writes the same bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "parameter_value.h"
#include "sim_fuzz_support.h"
#include "usage_error.h"

using namespace tarvik::sim;
using tarvik::chart::Array;

namespace {

bool sameNumber(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void checkValue(const std::string& text) {
  Array::Ptr value;
  try {
    value = parseParameterValue(text);
  } catch (const UsageError& e) {
    TARVIK_FUZZ_REQUIRE(std::string(e.what()).find(text) != std::string::npos,
                        "the refusal of '{}' does not quote it: {}", text, e.what());
    return;
  }
  TARVIK_FUZZ_REQUIRE(value->isClass(tarvik::chart::ArrayClass::Double), "'{}' read as a {}", text, value->describe());
  const std::string again = parameterText(*value);
  Array::Ptr reread;
  try {
    reread = parseParameterValue(again);
  } catch (const UsageError& e) {
    TARVIK_FUZZ_REQUIRE(false, "'{}' read, then written as '{}', which is refused: {}", text, again, e.what());
  }
  bool same = reread->rows() == value->rows() && reread->cols() == value->cols();
  for (std::size_t i = 0; same && i < value->numel(); ++i) same = sameNumber(reread->numberAt(i), value->numberAt(i));
  TARVIK_FUZZ_REQUIRE(same, "'{}' read as {}, written as '{}', read back as {}", text, value->describe(), again,
                      reread->describe());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  checkValue(text);

  static const fuzzing::ScratchFolder folder;
  folder.clear();
  const std::string assignment = "debitMaxi=" + text;
  fuzzing::runAndCheck(
      folder, {.args = {fuzzing::blockLibrary("tarvik_complet_IHM"), "--param", assignment, "--param", "debitMini=100",
                        "--param", "debitRupture=2000", "--param", "volumeMaxi=500", "--param", "volumeMini=50",
                        "--steps", "2", "--out", folder.file("out.csv").string()},
               .inputs = {},
               .outputs = {"out.csv"},
               .refusalNames = "--param " + assignment});
  return 0;
}
