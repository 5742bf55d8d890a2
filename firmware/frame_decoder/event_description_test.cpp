// Tests of the one-line descriptions and of the summary line.
#include "frame_decoder/event_description.h"

#include <gtest/gtest.h>

#include "frame_decoder/capture_tally.h"
#include "frame_decoder/frame_decoder.h"
#include "test_captures.h"

namespace tarvik::frames {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::concat;
using testing::deviceFrame;

// decodeAll uses the decoder's default reporting, so each garbage run gives a single line here
// rather than several pieces.
std::vector<std::string> describeAll(const Bytes& capture) {
  std::vector<std::string> lines;
  for (const auto& event : decodeAll(capture)) {
    lines.push_back(describe(event));
  }
  return lines;
}

// 127 is the highest temperature byte shown without a signed reading. 128 and 255 show -128 and -1
// as well. A battery of 0 still prints "0.0 V".
TEST(EventDescription, FramesShowVoltsDegreesAndTheSignedReadingOfHighBytes) {
  const struct {
    unsigned battery;
    unsigned temperature;
    const char* line;
  } cases[] = {
      {37, 23, "@0 frame 001234 battery 3.7 V temperature 23 °C checksum 8F valid"},
      {0, 127, "@0 frame 001234 battery 0.0 V temperature 127 °C checksum FF valid"},
      {49, 128, "@0 frame 001234 battery 4.9 V temperature 128 °C (-128 °C if signed) checksum 84 valid"},
      {0, 255, "@0 frame 001234 battery 0.0 V temperature 255 °C (-1 °C if signed) checksum 8E valid"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describeAll(deviceFrame(c.battery, c.temperature)), std::vector<std::string>{c.line});
  }
}

TEST(EventDescription, InvalidFramesListTheirProblems) {
  Bytes frame = deviceFrame(37, 23);
  // Byte 19 is the battery's second digit. A lower-case 'g' makes the battery unreadable, so it
  // prints as the quoted raw "2g". It also changes the checksum the frame's bytes should give,
  // here DD, while byte 46 still holds 8F.
  frame[19] = 'g';
  frame[47] = 0x00;
  EXPECT_EQ(describeAll(frame),
            std::vector<std::string>{
                "@0 frame 001234 battery \"2g\" temperature 23 °C checksum 8F invalid: bytes 18-19 (battery) \"2g\" "
                "are not two upper-case hexadecimal digits; checksum (byte 46) is 8F, expected DD; byte 47 is 00, "
                "expected carriage return 0D"});
}

TEST(EventDescription, GarbageAndCutFramesShowTheirFirstBytes) {
  const Bytes frame = deviceFrame(37, 23);
  // The first 10 bytes of a frame begin with a complete header. In this capture they sit at 3 and
  // at 81. The one at 3 is cut at 13 by the whole frame's header, and the one at 81 is cut by the
  // end of the capture. The 20 noise bytes at 61 show only their first bytes, followed by "...".
  const Bytes head(frame.begin(), frame.begin() + 10);
  const Bytes noise(20, 0x55);
  EXPECT_EQ(describeAll(concat({bytesOf("AB\r"), head, frame, noise, head})),
            (std::vector<std::string>{
                "@0 garbage 3 bytes: 41 42 0D",
                "@3 cut frame 10 of 48 bytes, the next header came first: 03 FF FF FF 0A 0A 30 30 31 32",
                "@13 frame 001234 battery 3.7 V temperature 23 °C checksum 8F valid",
                "@61 garbage 20 bytes: 55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 ...",
                "@81 cut frame 10 of 48 bytes, the capture ended: 03 FF FF FF 0A 0A 30 30 31 32",
            }));
}

TEST(CaptureTally, CountsFramesByValidityAndEveryByteOutsideThem) {
  Bytes bad = deviceFrame(1, 2);
  // Changing one byte spoils the frame, but it is still framed, so it counts as invalid rather
  // than as garbage.
  bad[30] = '1';
  const Bytes frame = deviceFrame(37, 23);
  CaptureTally tally;
  for (const auto& event : decodeAll(concat({bytesOf("xyz"), frame, bad, Bytes(frame.begin(), frame.begin() + 7)}))) {
    tally.add(event);
  }
  // The 10 garbage bytes are the 3 bytes of "xyz" plus the 7-byte cut frame at the end. The cut
  // frame also counts once under "cut".
  EXPECT_EQ(tally.summary(), "frames 2, valid 1, invalid 1, cut 1, garbage bytes 10");
}

}  // namespace
}  // namespace tarvik::frames
