// target.xml, written from the register table.
#include "target_description.h"

#include <fmt/format.h>

namespace tarvik::board::gdb {
namespace {

std::string describeTarget() {
  std::string xml =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE target SYSTEM \"gdb-target.dtd\">\n"
      "<target version=\"1.0\">\n"
      "  <architecture>arm</architecture>\n";
  std::string_view openFeature;
  for (unsigned number = 0; number < kRegisterCount; ++number) {
    const TargetRegister& reg = kTargetRegisters[number];
    if (reg.feature != openFeature) {
      if (!openFeature.empty()) {
        xml += "  </feature>\n";
      }
      xml += fmt::format("  <feature name=\"{}\">\n", reg.feature);
      openFeature = reg.feature;
    }
    // Numbered explicitly: gdb's own M-profile description leaves a gap before xpsr, ours does not.
    xml += fmt::format("    <reg name=\"{}\" bitsize=\"32\" regnum=\"{}\" type=\"{}\"/>\n", reg.name, number, reg.type);
  }
  xml += "  </feature>\n</target>\n";
  return xml;
}

}  // namespace

const std::string& targetDescriptionXml() {
  static const std::string xml = describeTarget();
  return xml;
}

}  // namespace tarvik::board::gdb
