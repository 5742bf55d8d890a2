// Tests of the streaming decoder on whole captures: where it finds frames, how it reports what
// is not a frame, and that every byte of a capture is accounted for exactly once.
#include "frames/frame_decoder.h"

#include <gtest/gtest.h>

#include <random>

#include "frames/frame_format.h"
#include "test_captures.h"

namespace tarvik::frames {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::concat;
using testing::deviceFrame;

enum class Kind { ValidFrame, InvalidFrame, Unframed, CutByHeader, CutByEnd };

struct Seen {
  std::size_t offset;
  Kind kind;
  std::size_t length;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& seen) {
  static const char* const names[] = {"valid frame", "invalid frame", "garbage", "cut by header", "cut by end"};
  return os << "{@" << seen.offset << " " << names[static_cast<int>(seen.kind)] << " " << seen.length << "}";
}

Seen seen(const DecoderEvent& event) {
  if (const auto* frame = std::get_if<DecodedFrame>(&event)) {
    return {frame->offset, frame->valid ? Kind::ValidFrame : Kind::InvalidFrame, kFrameLength};
  }
  const auto& garbage = std::get<Garbage>(event);
  const Kind kinds[] = {Kind::Unframed, Kind::CutByHeader, Kind::CutByEnd};
  return {garbage.offset, kinds[static_cast<int>(garbage.kind)], garbage.length};
}

// Every byte is in exactly one event, and events come in capture order.
void expectCoversCapture(const std::vector<DecoderEvent>& events, std::size_t captureLength) {
  std::size_t next = 0;
  for (const DecoderEvent& event : events) {
    const Seen s = seen(event);
    ASSERT_EQ(s.offset, next) << "event " << s;
    next += s.length;
  }
  EXPECT_EQ(next, captureLength);
}

Bytes prefix(const Bytes& bytes, std::size_t length) { return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)); }
Bytes suffix(const Bytes& bytes, std::size_t from) { return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end()); }

struct CaptureCase {
  const char* name;
  Bytes capture;
  std::vector<Seen> expected;
};

TEST(FrameDecoder, FindsFramesAndReportsEverythingElseWithItsOffset) {
  const Bytes frame = deviceFrame(37, 23);
  Bytes badReturn = deviceFrame(49, 136);
  badReturn[47] = 0x0A;
  const Bytes header = prefix(frame, 6);
  // Damaged bytes that look like the start of a header, in the body and in the last bytes.
  Bytes falseStartInBody = frame;
  falseStartInBody[30] = 0x03;
  falseStartInBody[31] = 0xFF;
  Bytes falseStartInTail = frame;
  falseStartInTail[45] = 0x03;
  falseStartInTail[46] = 0xFF;
  falseStartInTail[47] = 0xFF;
  const std::vector<CaptureCase> cases = {
      {"empty capture", {}, {}},
      {"one frame", frame, {{0, Kind::ValidFrame, 48}}},
      {"frames back to back", concat({frame, deviceFrame(0, 0), deviceFrame(30, 56)}),
       {{0, Kind::ValidFrame, 48}, {48, Kind::ValidFrame, 48}, {96, Kind::ValidFrame, 48}}},
      {"text around a frame", concat({bytesOf("hello"), frame, bytesOf("\r\n")}),
       {{0, Kind::Unframed, 5}, {5, Kind::ValidFrame, 48}, {53, Kind::Unframed, 2}}},
      {"capture starting mid-frame", concat({suffix(frame, 20), frame, frame}),
       {{0, Kind::Unframed, 28}, {28, Kind::ValidFrame, 48}, {76, Kind::ValidFrame, 48}}},
      {"frame cut by the end", concat({frame, prefix(frame, 30)}),
       {{0, Kind::ValidFrame, 48}, {48, Kind::CutByEnd, 30}}},
      {"capture ending inside a header", concat({frame, prefix(header, 3)}),
       {{0, Kind::ValidFrame, 48}, {48, Kind::CutByEnd, 3}}},
      {"frame cut by the next header", concat({prefix(frame, 30), frame}),
       {{0, Kind::CutByHeader, 30}, {30, Kind::ValidFrame, 48}}},
      {"next header straddling the 48th byte", concat({prefix(frame, 45), frame}),
       {{0, Kind::CutByHeader, 45}, {45, Kind::ValidFrame, 48}}},
      {"bad frame between good ones", concat({frame, badReturn, frame}),
       {{0, Kind::ValidFrame, 48}, {48, Kind::InvalidFrame, 48}, {96, Kind::ValidFrame, 48}}},
      {"frame missing its last byte", concat({prefix(frame, 47), bytesOf("ABCDEFGH")}),
       {{0, Kind::InvalidFrame, 48}, {48, Kind::Unframed, 7}}},
      {"header look-alike inside a frame", concat({falseStartInBody, frame}),
       {{0, Kind::InvalidFrame, 48}, {48, Kind::ValidFrame, 48}}},
      {"header look-alike in a frame's last bytes", concat({falseStartInTail, frame}),
       {{0, Kind::InvalidFrame, 48}, {48, Kind::ValidFrame, 48}}},
      {"header look-alike ending the capture", falseStartInTail, {{0, Kind::InvalidFrame, 48}}},
      {"header look-alikes in garbage", concat({bytesOf("\x03\xFF\xFF"), bytesOf("abc"), prefix(header, 5), frame}),
       {{0, Kind::Unframed, 11}, {11, Kind::ValidFrame, 48}}},
  };
  for (const CaptureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto events = decodeAll(c.capture);
    std::vector<Seen> got;
    for (const auto& event : events) {
      got.push_back(seen(event));
    }
    EXPECT_EQ(got, c.expected);
    expectCoversCapture(events, c.capture.size());
  }
}

TEST(FrameDecoder, GarbageKeepsItsFirstBytesForDisplay) {
  Bytes noise(100);
  for (std::size_t i = 0; i < noise.size(); ++i) {
    noise[i] = static_cast<std::uint8_t>(i);
  }
  const auto events = decodeAll(concat({noise, deviceFrame(37, 23)}));
  ASSERT_EQ(events.size(), 2u);
  const auto& garbage = std::get<Garbage>(events[0]);
  EXPECT_EQ(garbage.length, 100u);
  EXPECT_EQ(garbage.firstBytes, prefix(noise, kGarbagePreviewLength));
}

TEST(FrameDecoder, ReportsAFrameAsSoonAsItsLastByteArrives) {
  const Bytes frame = deviceFrame(37, 23);
  FrameDecoder decoder;
  std::vector<DecoderEvent> events;
  for (int capture = 0; capture < 2; ++capture) {
    for (std::size_t i = 0; i + 1 < frame.size(); ++i) {
      decoder.feed(frame[i], events);
    }
    EXPECT_TRUE(events.empty());
    decoder.feed(frame.back(), events);
    ASSERT_EQ(events.size(), 1u);
    // finish starts a new capture: offsets start again from 0.
    EXPECT_EQ(std::get<DecodedFrame>(events[0]).offset, 0u);
    decoder.finish(events);
    EXPECT_EQ(events.size(), 1u);
    events.clear();
  }
}

TEST(FrameDecoder, FindsEveryFrameHiddenInRandomNoise) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<std::size_t> gapLength(0, 3000);
  std::uniform_int_distribution<unsigned> value(0, 255);
  Bytes capture;
  struct Placed {
    std::size_t offset;
    unsigned battery;
    unsigned temperature;
  };
  std::vector<Placed> placed;
  while (capture.size() < 300'000) {
    for (std::size_t gap = gapLength(random); gap > 0; --gap) {
      capture.push_back(static_cast<std::uint8_t>(byte(random)));
    }
    const Placed p{capture.size(), value(random), value(random)};
    placed.push_back(p);
    const Bytes frame = deviceFrame(p.battery, p.temperature);
    capture.insert(capture.end(), frame.begin(), frame.end());
  }

  const auto events = decodeAll(capture);
  expectCoversCapture(events, capture.size());
  std::vector<Placed> found;
  for (const auto& event : events) {
    if (const auto* frame = std::get_if<DecodedFrame>(&event); frame != nullptr && frame->valid) {
      found.push_back({frame->offset, *frame->batteryTenths, *frame->temperature});
    }
  }
  ASSERT_EQ(found.size(), placed.size());
  for (std::size_t i = 0; i < placed.size(); ++i) {
    EXPECT_EQ(found[i].offset, placed[i].offset);
    EXPECT_EQ(found[i].battery, placed[i].battery);
    EXPECT_EQ(found[i].temperature, placed[i].temperature);
  }
}

TEST(FrameDecoder, SurvivesRandomDamageToAStreamOfFrames) {
  std::mt19937 random(7);
  Bytes capture;
  for (unsigned i = 0; i < 4000; ++i) {
    const Bytes frame = deviceFrame(i % 50, (i * 7) % 256);
    capture.insert(capture.end(), frame.begin(), frame.end());
  }
  // Flipped bits, dropped and doubled bytes, as a noisy line would give.
  std::uniform_int_distribution<std::size_t> where(0, capture.size() - 1);
  std::uniform_int_distribution<int> bit(0, 7);
  for (int damage = 0; damage < 3000; ++damage) {
    const auto at = capture.begin() + static_cast<std::ptrdiff_t>(where(random) % capture.size());
    switch (damage % 3) {
      case 0: *at = static_cast<std::uint8_t>(*at ^ (1u << bit(random))); break;
      case 1: capture.erase(at); break;
      default: capture.insert(at, *at); break;
    }
  }

  const auto events = decodeAll(capture);
  expectCoversCapture(events, capture.size());
  std::size_t valid = 0;
  for (const auto& event : events) {
    if (const auto* frame = std::get_if<DecodedFrame>(&event)) {
      EXPECT_EQ(frame->valid, frame->problems.empty());
      valid += frame->valid ? 1 : 0;
    }
  }
  // Most frames are untouched: at most one frame is spoiled per damage.
  EXPECT_GE(valid, 4000u - 3000u);
  EXPECT_LT(valid, 4000u);
}

}  // namespace
}  // namespace tarvik::frames
