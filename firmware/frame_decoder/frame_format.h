// The wire format of the data frame as a listener on the serial link sees it: its length, its
// header and where each field lies. Offsets count from the first header byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvik::frames {

inline constexpr std::size_t kFrameLength = 48;
inline constexpr std::array<std::uint8_t, 6> kHeader = {0x03, 0xFF, 0xFF, 0xFF, 0x0A, 0x0A};

// Bytes 6 to 45 are covered by the checksum.
inline constexpr std::size_t kChecksummedOffset = 6;
inline constexpr std::size_t kChecksummedLength = 40;
inline constexpr std::uint8_t kChecksumSeed = 0x80;

inline constexpr std::size_t kIdentifierOffset = 6;
inline constexpr std::size_t kIdentifierLength = 6;
inline constexpr std::size_t kBatteryOffset = 18;
inline constexpr std::size_t kTemperatureOffset = 22;
inline constexpr std::size_t kChecksumOffset = 46;
inline constexpr std::size_t kCarriageReturnOffset = 47;
inline constexpr std::uint8_t kCarriageReturn = 0x0D;

// The characters that never change from one frame to the next.
struct FixedField {
  std::size_t offset;
  std::string_view text;
};
inline constexpr std::array<FixedField, 6> kFixedFields = {{
    {12, "56"},
    {14, "8"},
    {15, "1"},
    {16, "00"},
    {20, "00"},
    {24, "0000000000000000000000"},
}};

}  // namespace tarvik::frames
