// Tests of the streaming decoder on whole captures: where it finds frames, how it reports what
// is not a frame, and that every byte of a capture is accounted for exactly once.
#include "frame_decoder/frame_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "frame_decoder/frame_format.h"
#include "seeded_random.h"
#include "test_captures.h"

namespace tarvik::frames {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::concat;
using testing::deviceFrame;

// seen() indexes the last three by the integer value of GarbageKind, so they must stay in the
// order of GarbageKind's values.
enum class Kind { ValidFrame, InvalidFrame, Unframed, CutByHeader, CutByEnd };

// Seen is the offset, kind and byte count of one event. With the defaulted ==, whole expected
// lists can be compared at once and written as literals.
struct Seen {
  std::size_t offset;
  Kind kind;
  std::size_t length;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Seen& seen) {
  // These names are indexed by Kind's value, so their order must follow Kind.
  static const char* const names[] = {"valid frame", "invalid frame", "garbage", "cut by header", "cut by end"};
  return os << "{@" << seen.offset << " " << names[static_cast<int>(seen.kind)] << " " << seen.length << "}";
}

Seen seen(const DecoderEvent& event) {
  if (const auto* frame = std::get_if<DecodedFrame>(&event)) {
    // A frame event always covers exactly kFrameLength bytes, whether or not it is valid.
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
    // ASSERT stops at the first misplaced event, because every offset after it would be off as
    // well.
    ASSERT_EQ(s.offset, next) << "event " << s;
    next += s.length;
  }
  // Reaching captureLength exactly means that no trailing bytes were left unreported and no event
  // ran past the end.
  EXPECT_EQ(next, captureLength);
}

Bytes prefix(const Bytes& bytes, std::size_t length) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}
Bytes suffix(const Bytes& bytes, std::size_t from) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end());
}

struct CaptureCase {
  const char* name;
  Bytes capture;
  std::vector<Seen> expected;
};

// Captures with what the decoder reports for each when garbage runs are reported whole.
std::vector<CaptureCase> captureCases() {
  const Bytes frame = deviceFrame(37, 23);
  // Here byte 47 is a line feed instead of the closing carriage return. The frame keeps its full
  // length, so it should come out as one invalid frame, not as garbage.
  Bytes badReturn = deviceFrame(49, 136);
  badReturn[47] = 0x0A;
  // The first six bytes of a frame, used as its header.
  const Bytes header = prefix(frame, 6);
  // Damaged bytes that look like the start of a header, in the body and in the last bytes.
  Bytes falseStartInBody = frame;
  // A two-byte header start in the body makes the decoder wait. The next byte, from the original
  // frame, ends the match, so the frame still completes at 48 bytes and is only marked invalid.
  falseStartInBody[30] = 0x03;
  falseStartInBody[31] = 0xFF;
  Bytes falseStartInTail = frame;
  // Three header bytes that run up to the frame's last byte keep the decoder from reporting the
  // frame at 48 bytes. It waits until a following byte disproves the match, or until the capture
  // ends.
  falseStartInTail[45] = 0x03;
  falseStartInTail[46] = 0xFF;
  falseStartInTail[47] = 0xFF;
  // Worked lengths: a capture starting 20 bytes into a frame leaves 28 garbage bytes. A header at
  // 45 lies within the 48 bytes, so it cuts the frame before it to 45. A frame missing its last
  // byte takes 'A' as byte 47 and leaves the other 7 letters as garbage. The five header bytes
  // before a frame are followed by 03 instead of the header's sixth byte, so they join the 11-byte
  // run.
  return {
      {"empty capture", {}, {}},
      {"one frame", frame, {{0, Kind::ValidFrame, 48}}},
      {"frames back to back",
       concat({frame, deviceFrame(0, 0), deviceFrame(30, 56)}),
       {{0, Kind::ValidFrame, 48}, {48, Kind::ValidFrame, 48}, {96, Kind::ValidFrame, 48}}},
      {"text around a frame",
       concat({bytesOf("hello"), frame, bytesOf("\r\n")}),
       {{0, Kind::Unframed, 5}, {5, Kind::ValidFrame, 48}, {53, Kind::Unframed, 2}}},
      {"capture starting mid-frame",
       concat({suffix(frame, 20), frame, frame}),
       {{0, Kind::Unframed, 28}, {28, Kind::ValidFrame, 48}, {76, Kind::ValidFrame, 48}}},
      {"frame cut by the end",
       concat({frame, prefix(frame, 30)}),
       {{0, Kind::ValidFrame, 48}, {48, Kind::CutByEnd, 30}}},
      {"capture ending inside a header",
       concat({frame, prefix(header, 3)}),
       {{0, Kind::ValidFrame, 48}, {48, Kind::CutByEnd, 3}}},
      {"frame cut by the next header",
       concat({prefix(frame, 30), frame}),
       {{0, Kind::CutByHeader, 30}, {30, Kind::ValidFrame, 48}}},
      {"next header straddling the 48th byte",
       concat({prefix(frame, 45), frame}),
       {{0, Kind::CutByHeader, 45}, {45, Kind::ValidFrame, 48}}},
      {"bad frame between good ones",
       concat({frame, badReturn, frame}),
       {{0, Kind::ValidFrame, 48}, {48, Kind::InvalidFrame, 48}, {96, Kind::ValidFrame, 48}}},
      {"frame missing its last byte",
       concat({prefix(frame, 47), bytesOf("ABCDEFGH")}),
       {{0, Kind::InvalidFrame, 48}, {48, Kind::Unframed, 7}}},
      {"header look-alike inside a frame",
       concat({falseStartInBody, frame}),
       {{0, Kind::InvalidFrame, 48}, {48, Kind::ValidFrame, 48}}},
      {"header look-alike in a frame's last bytes",
       concat({falseStartInTail, frame}),
       {{0, Kind::InvalidFrame, 48}, {48, Kind::ValidFrame, 48}}},
      {"header look-alike ending the capture", falseStartInTail, {{0, Kind::InvalidFrame, 48}}},
      {"header look-alikes in garbage",
       concat({bytesOf("\x03\xFF\xFF"), bytesOf("abc"), prefix(header, 5), frame}),
       {{0, Kind::Unframed, 11}, {11, Kind::ValidFrame, 48}}},
  };
}

std::vector<Seen> seenAll(const std::vector<DecoderEvent>& events) {
  std::vector<Seen> got;
  for (const auto& event : events) {
    got.push_back(seen(event));
  }
  return got;
}

// decodeAll reports whole runs, so every case's expected list matches as it stands.
TEST(FrameDecoder, FindsFramesAndReportsEverythingElseWithItsOffset) {
  for (const CaptureCase& c : captureCases()) {
    SCOPED_TRACE(c.name);
    const auto events = decodeAll(c.capture);
    EXPECT_EQ(seenAll(events), c.expected);
    expectCoversCapture(events, c.capture.size());
  }
}

// Adjacent garbage pieces joined back into runs.
std::vector<Seen> joinGarbage(const std::vector<Seen>& pieces) {
  std::vector<Seen> runs;
  for (const Seen& piece : pieces) {
    // Only adjacent Unframed pieces are merged. Cut frames and frames stay separate, just as they
    // do in whole-run reporting.
    if (!runs.empty() && runs.back().kind == Kind::Unframed && piece.kind == Kind::Unframed) {
      runs.back().length += piece.length;
    } else {
      runs.push_back(piece);
    }
  }
  return runs;
}

// A capture fed byte by byte with garbage reported as soon as known; `held` is checked after
// every byte with the events so far.
template <typename Check>
std::vector<DecoderEvent> decodePromptly(const Bytes& capture, Check held) {
  FrameDecoder decoder(GarbageReporting::AsSoonAsKnown);
  std::vector<DecoderEvent> events;
  for (std::uint8_t byte : capture) {
    decoder.feed(byte, events);
    held(decoder, events);
  }
  decoder.finish(events);
  return events;
}

// Reporting garbage early may split Unframed runs into pieces. Once the pieces are joined again,
// the events must be the same as with whole runs.
TEST(FrameDecoder, PromptGarbageSplitsRunsButFindsTheSameFrames) {
  for (const CaptureCase& c : captureCases()) {
    SCOPED_TRACE(c.name);
    const auto events = decodePromptly(c.capture, [](const FrameDecoder&, const std::vector<DecoderEvent>&) {});
    EXPECT_EQ(joinGarbage(seenAll(events)), c.expected);
    expectCoversCapture(events, c.capture.size());
  }
}

// After every byte, two things are checked. Unframed garbage may never start before the point the
// decoder had already announced for it. And the bytes held back past both the reported events and
// that point must number fewer than a header.
TEST(FrameDecoder, PromptGarbageHoldsBackOnlyAPossibleHeaderStart) {
  std::vector<Bytes> captures;
  for (const CaptureCase& c : captureCases()) {
    captures.push_back(c.capture);
  }
  // Text full of header starts, and frames in noise.
  captures.push_back(bytesOf("\x03\x03\xFF\x03\xFF\xFF\xFF\x0A\x03\xFF\xFF\xFF\x0A\x0Ax"));
  test_support::SeededRandom random(11);
  Bytes noisy;
  for (int i = 0; i < 200; ++i) {
    for (int gap = 0; gap < 40; ++gap) {
      // Every third gap cycles through the first three header bytes, so frames come right after
      // partial header starts. The other gaps are random bytes.
      noisy.push_back(
          static_cast<std::uint8_t>(i % 3 == 0 ? kHeader[static_cast<std::size_t>(gap) % 3] : random.below(256)));
    }
    const Bytes frame = deviceFrame(static_cast<unsigned>(i % 50), 23);
    noisy.insert(noisy.end(), frame.begin(), frame.end());
  }
  captures.push_back(noisy);

  for (std::size_t c = 0; c < captures.size(); ++c) {
    SCOPED_TRACE("capture " + std::to_string(c));
    const Bytes& capture = captures[c];
    // After byte i was fed: where possible garbage started.
    std::vector<std::size_t> firstPossiblyUnframed;
    // The index of the first event not yet checked, so that each event is checked once, when it
    // first appears.
    std::size_t reported = 0;
    const auto events = decodePromptly(capture, [&](const FrameDecoder& decoder, const std::vector<DecoderEvent>& so) {
      const std::size_t seenBytes = decoder.bytesSeen();
      for (; reported < so.size(); ++reported) {
        const Seen s = seen(so[reported]);
        // Garbage only ever comes from where it was announced as possible.
        for (std::size_t i = s.offset; s.kind == Kind::Unframed && i + 1 < seenBytes; ++i) {
          ASSERT_LE(firstPossiblyUnframed[i], s.offset) << "garbage @" << s.offset << " announced late";
        }
      }
      // The push happens after the check, so entry k holds what the decoder announced right after
      // byte k was fed.
      firstPossiblyUnframed.push_back(decoder.firstPossiblyUnframed());
      // end is the first byte not covered by any event. For example, after feeding only 03 FF,
      // nothing has been reported and the announcement is 0, so 2 bytes are held, which is fewer
      // than a header.
      const std::size_t end = so.empty() ? 0 : seen(so.back()).offset + seen(so.back()).length;
      const std::size_t from = std::max(end, decoder.firstPossiblyUnframed());
      if (from < seenBytes) {
        ASSERT_LT(seenBytes - from, kHeader.size()) << "more than a header start held after byte " << seenBytes - 1;
      }
    });
    expectCoversCapture(events, capture.size());
  }
}

// Cases: "ab" plus three header bytes is settled as 5 garbage bytes at the quiet, and the rest of
// the frame later joins that run to make 50. A frame body stays pending through the quiet. A frame
// held for a four-byte look-alike ending at byte 48 is reported at the quiet, together with the
// lone 0xFF after it. A frame that was already reported leaves nothing to settle.
TEST(FrameDecoder, AQuietLineSettlesWhatOnlyABackToBackHeaderCouldHaveKept) {
  const Bytes frame = deviceFrame(37, 23);
  Bytes falseStartInTail = frame;
  falseStartInTail[45] = 0x03;
  falseStartInTail[46] = 0xFF;
  falseStartInTail[47] = 0xFF;
  const struct {
    const char* name;
    Bytes beforeQuiet;
    Bytes afterQuiet;
    std::size_t settledAtQuiet;  // bytes reported once the line went quiet
    std::vector<Seen> expected;
  } cases[] = {
      {"header start", concat({bytesOf("ab"), prefix(frame, 3)}), suffix(frame, 3), 5, {{0, Kind::Unframed, 50}}},
      {"inside a frame's body", prefix(frame, 20), suffix(frame, 20), 0, {{0, Kind::ValidFrame, 48}}},
      {"whole frame held for a look-alike in its tail",
       concat({falseStartInTail, bytesOf("\xFF")}),
       {},
       49,
       {{0, Kind::InvalidFrame, 48}, {48, Kind::Unframed, 1}}},
      {"nothing held", frame, frame, 48, {{0, Kind::ValidFrame, 48}, {48, Kind::ValidFrame, 48}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrameDecoder decoder(GarbageReporting::AsSoonAsKnown);
    std::vector<DecoderEvent> events;
    for (std::uint8_t byte : c.beforeQuiet) {
      decoder.feed(byte, events);
    }
    decoder.lineWentQuiet(events);
    // Only the events reported by the time of the quiet are checked here, against the bytes they
    // should have settled.
    expectCoversCapture(events, c.settledAtQuiet);
    for (std::uint8_t byte : c.afterQuiet) {
      decoder.feed(byte, events);
    }
    decoder.finish(events);
    EXPECT_EQ(joinGarbage(seenAll(events)), c.expected);
    expectCoversCapture(events, c.beforeQuiet.size() + c.afterQuiet.size());
  }
}

TEST(FrameDecoder, GarbageKeepsItsFirstBytesForDisplay) {
  // The bytes 0 to 99 never contain a complete header, so they form one 100-byte run that keeps
  // only its first kGarbagePreviewLength bytes.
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
  // Two rounds on the same decoder. The first 47 bytes give no event, because the frame is
  // reported only once all 48 bytes are pending. finish then adds nothing and starts offsets again
  // from 0.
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
  test_support::SeededRandom random(20240611);
  Bytes capture;
  struct Placed {
    std::size_t offset;
    unsigned battery;
    unsigned temperature;
  };
  std::vector<Placed> placed;
  while (capture.size() < 300'000) {
    // A gap of 0 puts a frame straight after the previous one. The fixed seed builds the same
    // capture on every run.
    for (std::size_t gap = random.between<std::size_t>(0, 3000); gap > 0; --gap) {
      capture.push_back(static_cast<std::uint8_t>(random.below(256)));
    }
    const Placed p{capture.size(), random.below(256), random.below(256)};
    placed.push_back(p);
    const Bytes frame = deviceFrame(p.battery, p.temperature);
    capture.insert(capture.end(), frame.begin(), frame.end());
  }

  const auto events = decodeAll(capture);
  expectCoversCapture(events, capture.size());
  std::vector<Placed> found;
  for (const auto& event : events) {
    // Only valid frames are collected, so any invalid frames or garbage in the noise take no part
    // in the match.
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
  test_support::SeededRandom random(7);
  Bytes capture;
  for (unsigned i = 0; i < 4000; ++i) {
    const Bytes frame = deviceFrame(i % 50, (i * 7) % 256);
    capture.insert(capture.end(), frame.begin(), frame.end());
  }
  // Flipped bits, dropped and doubled bytes, as a noisy line would give.
  for (int damage = 0; damage < 3000; ++damage) {
    // random.below(capture.size()) stays below the size, so `at` always points at an existing
    // byte.
    const auto at = capture.begin() + static_cast<std::ptrdiff_t>(random.below(capture.size()));
    switch (damage % 3) {
      case 0: *at = static_cast<std::uint8_t>(*at ^ (1u << random.below(8))); break;
      case 1: capture.erase(at); break;
      // Inserting *at before `at` doubles that byte.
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
  // With 3000 damages spread over the stream, some frames must have been spoiled, so fewer than
  // all 4000 come out valid.
  EXPECT_LT(valid, 4000u);
}

}  // namespace
}  // namespace tarvik::frames
