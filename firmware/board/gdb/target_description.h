// The registers gdb sees, as the target description (target.xml) tells it: an ARM M-profile
// core, its core registers in feature org.gnu.gdb.arm.m-profile and its system registers in
// org.gnu.gdb.arm.m-system. A register's number in `g`, `p`, `P` and stop replies is its index in
// kTargetRegisters: numbered from 0 without gaps, every one 32 bits wide and sent little-endian.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tarvik::board::gdb {

inline constexpr std::string_view kCoreFeature = "org.gnu.gdb.arm.m-profile";
inline constexpr std::string_view kSystemFeature = "org.gnu.gdb.arm.m-system";

struct TargetRegister {
  std::string_view name;
  std::string_view feature;
  std::string_view type;  // gdb's type: sp and the stack pointers hold data addresses, pc code addresses
};

inline constexpr std::array<TargetRegister, 23> kTargetRegisters{{
    {"r0", kCoreFeature, "int"},          {"r1", kCoreFeature, "int"},        {"r2", kCoreFeature, "int"},
    {"r3", kCoreFeature, "int"},          {"r4", kCoreFeature, "int"},        {"r5", kCoreFeature, "int"},
    {"r6", kCoreFeature, "int"},          {"r7", kCoreFeature, "int"},        {"r8", kCoreFeature, "int"},
    {"r9", kCoreFeature, "int"},          {"r10", kCoreFeature, "int"},       {"r11", kCoreFeature, "int"},
    {"r12", kCoreFeature, "int"},         {"sp", kCoreFeature, "data_ptr"},   {"lr", kCoreFeature, "int"},
    {"pc", kCoreFeature, "code_ptr"},     {"xpsr", kCoreFeature, "int"},      {"msp", kSystemFeature, "data_ptr"},
    {"psp", kSystemFeature, "data_ptr"},  {"primask", kSystemFeature, "int"}, {"basepri", kSystemFeature, "int"},
    {"faultmask", kSystemFeature, "int"}, {"control", kSystemFeature, "int"},
}};

inline constexpr auto kRegisterCount = static_cast<unsigned>(kTargetRegisters.size());
inline constexpr unsigned kSpRegister = 13;
inline constexpr unsigned kLrRegister = 14;
inline constexpr unsigned kPcRegister = 15;
inline constexpr unsigned kXpsrRegister = 16;
inline constexpr unsigned kMspRegister = 17;
inline constexpr unsigned kPspRegister = 18;
inline constexpr unsigned kPrimaskRegister = 19;
inline constexpr unsigned kBasepriRegister = 20;
inline constexpr unsigned kFaultmaskRegister = 21;
inline constexpr unsigned kControlRegister = 22;
static_assert(kTargetRegisters[kSpRegister].name == "sp" && kTargetRegisters[kPcRegister].name == "pc" &&
              kTargetRegisters[kXpsrRegister].name == "xpsr" && kTargetRegisters[kControlRegister].name == "control");

// The annex gdb asks for first, and the only document we serve.
inline constexpr std::string_view kTargetDescriptionAnnex = "target.xml";

// The document, made from kTargetRegisters once.
[[nodiscard]] const std::string& targetDescriptionXml();

}  // namespace tarvik::board::gdb
