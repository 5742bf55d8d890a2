// Fuzz target of the frame decoder on any capture of bytes. The first byte chooses how the
// capture is fed (bit 0: garbage reported as soon as known rather than in whole runs), the second
// how often the line goes quiet (after every Nth byte, N = byte % 64; 0: never), the rest is the
// capture.
//
// Promises: every byte of the capture is reported exactly once, in capture order, inside a
// complete frame or a garbage run, and what each event says of its bytes is what the capture
// holds there; no byte is reported as unframed garbage once the decoder has said it cannot be;
// decoding twice, also with the same decoder after finish(), gives the same events; without
// quiet lines, a complete header starts a frame or a cut frame wherever it lies, and reporting
// garbage as soon as known changes only how garbage runs are split.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "frame_decoder/capture_tally.h"
#include "frame_decoder/frame_decoder.h"
#include "frame_decoder/frame_format.h"
#include "frame_decoder/frame_inspection.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

namespace {

using namespace tarvik::frames;
using Capture = std::span<const std::uint8_t>;

// How many of the header's bytes start at `offset`, up to its length or the capture's end.
std::size_t headerBytesAt(Capture capture, std::size_t offset) {
  std::size_t matched = 0;
  while (matched < kHeader.size() && offset + matched < capture.size() &&
         capture[offset + matched] == kHeader[matched]) {
    ++matched;
  }
  return matched;
}

bool completeHeaderAt(Capture capture, std::size_t offset) { return headerBytesAt(capture, offset) == kHeader.size(); }

// Every byte in exactly one event, in order, each event true to the bytes it covers.
void requireTrueTiling(const std::vector<DecoderEvent>& events, Capture capture, std::string_view how) {
  std::size_t next = 0;
  CaptureTally tally;
  for (const DecoderEvent& event : events) {
    tally.add(event);
    if (const auto* frame = std::get_if<DecodedFrame>(&event)) {
      TARVIK_FUZZ_REQUIRE(frame->offset == next, "{}: a frame at {} where byte {} was due", how, frame->offset, next);
      TARVIK_FUZZ_REQUIRE(next + kFrameLength <= capture.size(), "{}: the frame at {} runs past the capture's {} bytes",
                          how, next, capture.size());
      TARVIK_FUZZ_REQUIRE(completeHeaderAt(capture, next), "{}: the frame at {} has no header", how, next);
      const auto bytes = std::span<const std::uint8_t, kFrameLength>(capture.subspan(next, kFrameLength));
      TARVIK_FUZZ_REQUIRE(inspectFrame(bytes, next) == *frame, "{}: the frame at {} is not what its bytes say", how,
                          next);
      TARVIK_FUZZ_REQUIRE(frame->valid == frame->problems.empty(), "{}: the frame at {} is valid={} with {} problems",
                          how, next, frame->valid, frame->problems.size());
      next += kFrameLength;
      continue;
    }
    const auto& garbage = std::get<Garbage>(event);
    TARVIK_FUZZ_REQUIRE(garbage.offset == next, "{}: garbage at {} where byte {} was due", how, garbage.offset, next);
    TARVIK_FUZZ_REQUIRE(garbage.length > 0 && garbage.length <= capture.size() - next,
                        "{}: garbage of {} bytes at {} in a capture of {}", how, garbage.length, next, capture.size());
    const std::size_t preview = std::min(garbage.length, kGarbagePreviewLength);
    TARVIK_FUZZ_REQUIRE(std::ranges::equal(garbage.firstBytes, capture.subspan(next, preview)),
                        "{}: the garbage at {} shows other bytes than the capture's", how, next);
    if (garbage.kind != GarbageKind::Unframed) {
      TARVIK_FUZZ_REQUIRE(headerBytesAt(capture, next) == std::min(garbage.length, kHeader.size()),
                          "{}: the cut frame at {} does not start as a header", how, next);
    }
    next += garbage.length;
  }
  TARVIK_FUZZ_REQUIRE(next == capture.size(), "{}: events cover {} of the capture's {} bytes", how, next,
                      capture.size());
  TARVIK_FUZZ_REQUIRE(
      tally.garbageBytes + tally.frames * kFrameLength == capture.size() && tally.valid + tally.invalid == tally.frames,
      "{}: the summary '{}' does not add up to {} bytes", how, tally.summary(), capture.size());
}

// Without quiet lines a complete header always starts a frame or a cut frame: frames and cut
// frames never hold one past their first byte, and garbage runs hold none.
void requireFramesAtEveryHeader(const std::vector<DecoderEvent>& events, Capture capture) {
  std::vector<bool> starts(capture.size(), false);
  for (const DecoderEvent& event : events) {
    if (const auto* frame = std::get_if<DecodedFrame>(&event)) {
      starts[frame->offset] = true;
    } else if (const auto& garbage = std::get<Garbage>(event); garbage.kind != GarbageKind::Unframed) {
      starts[garbage.offset] = true;
    }
  }
  for (std::size_t offset = 0; offset < capture.size(); ++offset) {
    if (completeHeaderAt(capture, offset)) {
      TARVIK_FUZZ_REQUIRE(starts[offset], "the header at {} starts neither a frame nor a cut frame", offset);
    }
  }
}

// Unframed runs merged, so that the two ways of reporting garbage can be compared.
std::vector<DecoderEvent> mergedGarbage(const std::vector<DecoderEvent>& events, Capture capture) {
  std::vector<DecoderEvent> merged;
  for (const DecoderEvent& event : events) {
    const auto* garbage = std::get_if<Garbage>(&event);
    auto* last = merged.empty() ? nullptr : std::get_if<Garbage>(&merged.back());
    if (garbage != nullptr && garbage->kind == GarbageKind::Unframed && last != nullptr &&
        last->kind == GarbageKind::Unframed) {
      last->length += garbage->length;
      const std::size_t preview = std::min(last->length, kGarbagePreviewLength);
      const auto shown = capture.subspan(last->offset, preview);
      last->firstBytes.assign(shown.begin(), shown.end());
    } else {
      merged.push_back(event);
    }
  }
  return merged;
}

// Feeds the capture as the board's trace does, checking after each step that nothing already
// promised to a frame turns up as unframed garbage.
std::vector<DecoderEvent> stream(FrameDecoder& decoder, Capture capture, std::size_t quietEvery) {
  std::vector<DecoderEvent> events;
  std::size_t promised = 0;  // bytes before this are never unframed garbage from now on
  const auto step = [&](auto&& call) {
    const std::size_t before = events.size();
    call();
    for (std::size_t i = before; i < events.size(); ++i) {
      if (const auto* garbage = std::get_if<Garbage>(&events[i]); garbage && garbage->kind == GarbageKind::Unframed) {
        TARVIK_FUZZ_REQUIRE(garbage->offset >= promised,
                            "garbage at {} came after the decoder said bytes before {} would be framed",
                            garbage->offset, promised);
      }
    }
    promised = std::max(promised, decoder.firstPossiblyUnframed());
  };
  for (std::size_t i = 0; i < capture.size(); ++i) {
    step([&] { decoder.feed(capture[i], events); });
    TARVIK_FUZZ_REQUIRE(decoder.bytesSeen() == i + 1, "{} bytes seen after {} fed", decoder.bytesSeen(), i + 1);
    if (quietEvery != 0 && (i + 1) % quietEvery == 0) {
      step([&] { decoder.lineWentQuiet(events); });
    }
  }
  step([&] { decoder.finish(events); });
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tarvik::fuzzing::FuzzInput in(data, size);
  const bool soonAsKnown = (in.byte() & 1U) != 0;
  const std::size_t quietEvery = in.byte() % 64U;
  const std::string_view rest = in.rest();
  const Capture capture(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());

  const std::vector<DecoderEvent> whole = decodeAll(capture);
  requireTrueTiling(whole, capture, "decodeAll");
  TARVIK_FUZZ_REQUIRE(decodeAll(capture) == whole, "a second decodeAll of the same capture differs");
  requireFramesAtEveryHeader(whole, capture);

  FrameDecoder decoder(soonAsKnown ? GarbageReporting::AsSoonAsKnown : GarbageReporting::WholeRuns);
  const std::vector<DecoderEvent> streamed = stream(decoder, capture, quietEvery);
  requireTrueTiling(streamed, capture, "streamed");
  // finish() leaves the decoder ready for a new capture from offset 0.
  TARVIK_FUZZ_REQUIRE(decoder.bytesSeen() == 0, "{} bytes seen after finish()", decoder.bytesSeen());
  TARVIK_FUZZ_REQUIRE(stream(decoder, capture, quietEvery) == streamed,
                      "the same decoder, after finish(), decodes the same capture differently");
  if (quietEvery == 0) {
    TARVIK_FUZZ_REQUIRE(mergedGarbage(streamed, capture) == whole,
                        "reporting garbage {} changes more than how garbage runs are split",
                        soonAsKnown ? "as soon as known" : "in whole runs");
  }
  return 0;
}
