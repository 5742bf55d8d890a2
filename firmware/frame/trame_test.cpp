// Tests of the data frame builder: layout, value fields, checksum and what it leaves untouched.
#include "trame.h"

#include "HexToASCII.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Buffer = std::array<uint8, 50>;

uint8 identifiantSysteme[6] = {'0', '0', '1', '2', '3', '4'};

// Builds a frame the way the images do, from the two measured values, in a buffer whose every
// byte starts as `previous`.
Buffer buildFrame(uint16 tensionBat, uint16 temperatureValue, uint8 previous = 0xA5) {
  Buffer trame;
  trame.fill(previous);
  uint8 tensionBatt[2];
  uint8 temperature[2];
  HexToASCII(tensionBat, tensionBatt);
  HexToASCII(temperatureValue, temperature);
  EXPECT_EQ(genererTrameDeDonnees(trame.data(), identifiantSysteme, tensionBatt, temperature), 0);
  return trame;
}

std::string area(const Buffer& trame) { return std::string(trame.begin() + 6, trame.begin() + 46); }

struct FrameCase {
  uint16 tensionBat;
  uint16 temperature;
  const char* area;
  uint8 checksum;
};

const FrameCase kFrameCases[] = {
    {37, 23, "0012345681002500170000000000000000000000", 0x8F},  // the worked example
    {0, 0, "0012345681000000000000000000000000000000", 0x8E},
    {49, 136, "0012345681003100880000000000000000000000", 0x8C},  // both values at their maximum
    {0, 255, "0012345681000000FF0000000000000000000000", 0x8E},   // a DS1621 byte of -1
    {30, 56, "0012345681001E00380000000000000000000000", 0xF1},   // the frame images' fixed values
};

TEST(Trame, WorkedExampleGivesTheExact48Bytes) {
  const Buffer trame = buildFrame(37, 23);
  std::vector<uint8> expected = {0x03, 0xFF, 0xFF, 0xFF, 0x0A, 0x0A};
  for (char c : std::string("0012345681002500170000000000000000000000")) {
    expected.push_back(static_cast<uint8>(c));
  }
  expected.push_back(0x8F);
  expected.push_back(0x0D);
  EXPECT_EQ(std::vector<uint8>(trame.begin(), trame.begin() + 48), expected);
}

TEST(Trame, LayoutAndChecksumForEachValuePair) {
  for (const FrameCase& c : kFrameCases) {
    SCOPED_TRACE(testing::Message() << "battery " << c.tensionBat << ", temperature " << c.temperature);
    const Buffer trame = buildFrame(c.tensionBat, c.temperature);
    EXPECT_EQ(std::memcmp(trame.data(), enTete, 6), 0);
    EXPECT_EQ(area(trame), c.area);
    EXPECT_EQ(trame[46], c.checksum);
    EXPECT_EQ(trame[47], 0x0D);
    EXPECT_EQ(trame[48], 0x00);
    // What the UART sends: up to the first NUL.
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(trame.data())), 48u);
  }
}

TEST(Trame, PreviousContentDoesNotMatterAndByte49IsNeverWritten) {
  for (uint8 previous : {uint8{0x00}, uint8{0xFF}, uint8{0x0D}}) {
    SCOPED_TRACE(testing::Message() << "previous byte " << int{previous});
    const Buffer fresh = buildFrame(37, 23, previous);
    EXPECT_EQ(fresh[49], previous);

    // Rebuilding over a different frame leaves nothing of it behind.
    Buffer reused = buildFrame(49, 136, previous);
    uint8 tensionBatt[2] = {'2', '5'};
    uint8 temperature[2] = {'1', '7'};
    genererTrameDeDonnees(reused.data(), identifiantSysteme, tensionBatt, temperature);
    EXPECT_EQ(reused, fresh);
  }
}

TEST(Trame, InputsAreLeftUnchanged) {
  uint8 identifiant[6] = {'9', '8', '7', '6', '5', '4'};
  uint8 tensionBatt[2] = {'2', '5'};
  uint8 temperature[2] = {'1', '7'};
  Buffer trame{};
  genererTrameDeDonnees(trame.data(), identifiant, tensionBatt, temperature);
  EXPECT_EQ(std::string(identifiant, identifiant + 6), "987654");
  EXPECT_EQ(std::string(tensionBatt, tensionBatt + 2), "25");
  EXPECT_EQ(std::string(temperature, temperature + 2), "17");
  EXPECT_EQ(area(trame), "9876545681002500170000000000000000000000");
}

TEST(Trame, NulInsideTheAreaEndsWhatTheChecksumCounts) {
  // The identifier is copied whole, but the checksum only sees the area up to its first NUL.
  uint8 identifiant[6] = {'0', '1', 0x00, '2', '3', '4'};
  uint8 tensionBatt[2] = {'2', '5'};
  uint8 temperature[2] = {'1', '7'};
  Buffer trame{};
  genererTrameDeDonnees(trame.data(), identifiant, tensionBatt, temperature);
  EXPECT_EQ(trame[46], 0x80 ^ '0' ^ '1');
  EXPECT_EQ(trame[9], '2');
  EXPECT_EQ(trame[47], 0x0D);
}

TEST(GenererCheckSum, XorsExactlyFortyBytesFrom0x80) {
  std::array<uint8, 41> zone{};
  EXPECT_EQ(genererCheckSum(zone.data()), 0x80);

  const std::string workedArea = "0012345681002500170000000000000000000000";
  std::memcpy(zone.data(), workedArea.data(), 40);
  zone[40] = 0x55;  // beyond the area: must not count
  EXPECT_EQ(genererCheckSum(zone.data()), 0x8F);

  // The operation itself does not stop at a NUL; only the frame builder's copy does.
  zone[10] = 0x00;
  EXPECT_EQ(genererCheckSum(zone.data()), 0x8F ^ workedArea[10]);
}

}  // namespace
