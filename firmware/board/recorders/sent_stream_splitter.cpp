// Splitting the bytes sent into frames and text.
#include "sent_stream_splitter.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "frame_decoder/frame_format.h"
#include "serial_line_gatherer.h"

namespace tarvik::board {

SentStreamSplitter::SentStreamSplitter(Scheduler& scheduler, Text text, Frame frame)
    : scheduler_(scheduler),
      quietWatch_(scheduler.addWatch("trace: sent frames quiet", [this] { lineWentQuiet(); })),
      text_(std::move(text)),
      frame_(std::move(frame)) {}

SentStreamSplitter::~SentStreamSplitter() { scheduler_.unwatch(quietWatch_); }

void SentStreamSplitter::add(std::uint8_t byte, Nanoseconds at) {
  if (pendingSince() && at - lastAt_ > SerialLineGatherer::kQuietLimit) {
    // The quiet watch may not have run yet if this byte came at the same instant.
    lineWentQuiet();
  }
  held_.push_back({byte, at});
  lastAt_ = at;
  decoder_.feed(byte, events_);
  route(at);
  watchQuiet();
}

void SentStreamSplitter::lineWentQuiet() {
  scheduler_.unwatch(quietWatch_);
  decoder_.lineWentQuiet(events_);
  route(scheduler_.now());
}

void SentStreamSplitter::finish(Nanoseconds end) {
  scheduler_.unwatch(quietWatch_);
  decoder_.finish(events_);
  route(end);
  held_.clear();
  heldOffset_ = 0;
}

void SentStreamSplitter::route(Nanoseconds settledAt) {
  routing_ = true;
  for (const auto& event : events_) {
    const auto* garbage = std::get_if<frames::Garbage>(&event);
    const std::size_t length = garbage != nullptr ? garbage->length : frames::kFrameLength;
    const std::size_t count = std::min(length, held_.size());
    if (garbage != nullptr && garbage->kind == frames::GarbageKind::Unframed) {
      // One byte at a time, so that what is still held is always what is not passed on yet.
      for (std::size_t i = 0; i < count; ++i) {
        const TimedByte b = held_.front();
        held_.pop_front();
        ++heldOffset_;
        text_(b.value, b.at);
      }
    } else {
      held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(count));
      heldOffset_ += count;
      frame_(event, settledAt);
    }
  }
  events_.clear();
  routing_ = false;
}

std::optional<Nanoseconds> SentStreamSplitter::pendingSince() const {
  if (held_.empty()) {
    return std::nullopt;
  }
  if (routing_) {
    return held_.front().at;
  }
  const std::size_t from = std::max(decoder_.firstPossiblyUnframed(), heldOffset_) - heldOffset_;
  if (from >= held_.size()) {
    return std::nullopt;
  }
  return held_[from].at;
}

void SentStreamSplitter::watchQuiet() {
  if (pendingSince()) {
    scheduler_.watch(quietWatch_, std::max(scheduler_.now(), lastAt_ + SerialLineGatherer::kQuietLimit + 1));
  } else {
    scheduler_.unwatch(quietWatch_);
  }
}

}  // namespace tarvik::board
