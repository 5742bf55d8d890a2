// The streaming frame decoder. Bytes stay pending until they are known to be garbage, a cut
// frame or a complete frame; a header inside a frame's 48 bytes means the frame was cut, and the
// decoder resynchronises on that header.
#include "frame_decoder/frame_decoder.h"

#include <algorithm>

#include "frame_decoder/frame_format.h"
#include "frame_decoder/frame_inspection.h"

namespace tarvik::frames {

void FrameDecoder::feed(std::uint8_t byte, std::vector<DecoderEvent>& out) {
  pending_.push_back(byte);
  ++nextOffset_;
  settle(out);
}

void FrameDecoder::finish(std::vector<DecoderEvent>& out) {
  if (mode_ == Mode::InFrame) {
    if (pending_.size() >= kFrameLength) {
      // A whole frame held back only because its tail looked like the start of a header.
      reportFrame(out);
      settle(out);
    } else {
      reportCut(pending_.size(), GarbageKind::CutByEnd, out);
      mode_ = Mode::Searching;
    }
  }
  // What is left while searching can only be the beginning of a header.
  flushGarbage(out);
  if (!pending_.empty()) {
    reportCut(pending_.size(), GarbageKind::CutByEnd, out);
  }
  *this = FrameDecoder{reporting_};
}

void FrameDecoder::lineWentQuiet(std::vector<DecoderEvent>& out) {
  if (mode_ == Mode::InFrame) {
    if (pending_.size() < kFrameLength) {
      return;
    }
    reportFrame(out);
    settle(out);
  }
  // Searching, what is pending is a header start that the quiet line will never complete.
  if (mode_ == Mode::Searching) {
    settleGarbage(pending_.size(), out);
  }
}

std::size_t FrameDecoder::firstPossiblyUnframed() const {
  if (garbage_.length > 0) {
    return garbage_.offset;
  }
  return mode_ == Mode::Searching ? pendingOffset_ : pendingOffset_ + kFrameLength;
}

void FrameDecoder::settle(std::vector<DecoderEvent>& out) {
  while (mode_ == Mode::Searching ? settleSearching(out) : settleInFrame(out)) {
  }
}

bool FrameDecoder::settleSearching(std::vector<DecoderEvent>& out) {
  const auto match = findHeader(0);
  if (!match) {
    settleGarbage(pending_.size(), out);
    return false;
  }
  settleGarbage(match->position, out);
  if (!match->complete) {
    return false;
  }
  flushGarbage(out);
  mode_ = Mode::InFrame;
  return true;
}

bool FrameDecoder::settleInFrame(std::vector<DecoderEvent>& out) {
  const auto next = findHeader(1);
  if (next && next->position < kFrameLength) {
    if (!next->complete) {
      return false;  // wait: this may be the next frame's header
    }
    reportCut(next->position, GarbageKind::CutByHeader, out);
    return true;
  }
  if (pending_.size() < kFrameLength) {
    return false;
  }
  reportFrame(out);
  return true;
}

void FrameDecoder::reportFrame(std::vector<DecoderEvent>& out) {
  out.emplace_back(
      inspectFrame(std::span<const std::uint8_t, kFrameLength>(pending_.data(), kFrameLength), pendingOffset_));
  dropPending(kFrameLength);
  mode_ = Mode::Searching;
}

void FrameDecoder::settleGarbage(std::size_t count, std::vector<DecoderEvent>& out) {
  addToGarbage(count);
  if (reporting_ == GarbageReporting::AsSoonAsKnown) {
    flushGarbage(out);
  }
}

std::optional<FrameDecoder::HeaderMatch> FrameDecoder::findHeader(std::size_t from) const {
  for (std::size_t position = from; position < pending_.size(); ++position) {
    const std::size_t available = std::min(kHeader.size(), pending_.size() - position);
    if (std::equal(kHeader.begin(), kHeader.begin() + static_cast<std::ptrdiff_t>(available),
                   pending_.begin() + static_cast<std::ptrdiff_t>(position))) {
      return HeaderMatch{position, available == kHeader.size()};
    }
  }
  return std::nullopt;
}

void FrameDecoder::dropPending(std::size_t count) {
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
  pendingOffset_ += count;
}

void FrameDecoder::addToGarbage(std::size_t count) {
  if (count == 0) {
    return;
  }
  if (garbage_.length == 0) {
    garbage_.offset = pendingOffset_;
  }
  const std::size_t room = kGarbagePreviewLength - garbage_.firstBytes.size();
  const auto kept = static_cast<std::ptrdiff_t>(std::min(room, count));
  garbage_.firstBytes.insert(garbage_.firstBytes.end(), pending_.begin(), pending_.begin() + kept);
  garbage_.length += count;
  dropPending(count);
}

void FrameDecoder::flushGarbage(std::vector<DecoderEvent>& out) {
  if (garbage_.length > 0) {
    out.emplace_back(std::move(garbage_));
  }
  garbage_ = Garbage{};
}

void FrameDecoder::reportCut(std::size_t length, GarbageKind kind, std::vector<DecoderEvent>& out) {
  const auto kept = static_cast<std::ptrdiff_t>(std::min(length, kGarbagePreviewLength));
  out.emplace_back(Garbage{pendingOffset_, length, kind, {pending_.begin(), pending_.begin() + kept}});
  dropPending(length);
}

std::vector<DecoderEvent> decodeAll(std::span<const std::uint8_t> capture) {
  FrameDecoder decoder;
  std::vector<DecoderEvent> events;
  for (std::uint8_t byte : capture) {
    decoder.feed(byte, events);
  }
  decoder.finish(events);
  return events;
}

}  // namespace tarvik::frames
