// Tests of the checks made on one 48-byte frame.
#include "frame_decoder/frame_inspection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "test_captures.h"

namespace tarvik::frames {
namespace {

using testing::Bytes;
using testing::deviceFrame;

DecodedFrame inspect(const Bytes& frame, std::size_t offset = 0) {
  return inspectFrame(std::span<const std::uint8_t, kFrameLength>(frame.data(), kFrameLength), offset);
}

TEST(FrameInspection, DecodesTheDeviceFrame) {
  const DecodedFrame decoded = inspect(deviceFrame(37, 23), 96);
  EXPECT_EQ(decoded.offset, 96u);
  EXPECT_EQ(decoded.identifier, "001234");
  EXPECT_EQ(decoded.batteryTenths, 37u);
  EXPECT_EQ(decoded.temperature, 23u);
  EXPECT_EQ(decoded.checksum, 0x8F);
  EXPECT_EQ(decoded.expectedChecksum, 0x8F);
  EXPECT_TRUE(decoded.valid);
  EXPECT_THAT(decoded.problems, ::testing::IsEmpty());
}

TEST(FrameInspection, ReadsTheFullByteRangeOfBothValues) {
  const DecodedFrame decoded = inspect(deviceFrame(0, 255));
  EXPECT_EQ(decoded.batteryTenths, 0u);
  EXPECT_EQ(decoded.temperature, 255u);
  EXPECT_TRUE(decoded.valid);
}

struct Corruption {
  const char* name;
  std::function<void(Bytes&)> apply;
  std::vector<std::string> problems;
};

TEST(FrameInspection, NamesEveryFailedCheck) {
  const std::vector<Corruption> cases = {
      {"flipped bit in the identifier", [](Bytes& f) { f[8] ^= 0x01; }, {"checksum (byte 46) is 8F, expected 8E"}},
      {"line feed instead of carriage return",
       [](Bytes& f) { f[47] = 0x0A; },
       {"byte 47 is 0A, expected carriage return 0D"}},
      {"lower-case hexadecimal digit",
       [](Bytes& f) { f[23] = 'f'; },
       {"bytes 22-23 (temperature) \"1f\" are not two upper-case hexadecimal digits",
        "checksum (byte 46) is 8F, expected DE"}},
      {"not a digit at all in the battery field",
       [](Bytes& f) { f[18] = 0x01; },
       {"bytes 18-19 (battery) \"\\x015\" are not two upper-case hexadecimal digits",
        "checksum (byte 46) is 8F, expected BC"}},
      {"broken one-character fixed field",
       [](Bytes& f) { f[14] = '9'; },
       {"byte 14 should read \"8\" but read \"9\"", "checksum (byte 46) is 8F, expected 8E"}},
      {"broken fill, sender's checksum matching",
       [](Bytes& f) {
         f[40] = 'X';
         f[46] ^= 'X' ^ '0';
       },
       {"bytes 24-45 should read \"0000000000000000000000\" but read \"0000000000000000X00000\""}},
  };
  for (const Corruption& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes frame = deviceFrame(37, 23);
    c.apply(frame);
    const DecodedFrame decoded = inspect(frame);
    EXPECT_FALSE(decoded.valid);
    EXPECT_EQ(decoded.problems, c.problems);
  }
}

TEST(FrameInspection, ChecksumStopsAtANulInTheAreaAsTheSenderDoes) {
  Bytes frame = deviceFrame(37, 23);
  frame[8] = 0x00;
  frame[46] = 0x80 ^ '0' ^ '0';
  const DecodedFrame decoded = inspect(frame);
  EXPECT_EQ(decoded.expectedChecksum, 0x80);
  EXPECT_TRUE(decoded.valid) << ::testing::PrintToString(decoded.problems);
}

}  // namespace
}  // namespace tarvik::frames
