// The bytes the UART sends, split into data frames and text for the trace.
//
// Every byte goes through a frame decoder and is held until the decoder says what it is: inside
// a frame (valid, invalid or cut), or outside any frame. Bytes outside frames go on as text with
// their own times; frames go on whole, with the time of the byte that settled them. The decoder
// holds back no more than a possible header start, and a quiet line settles even that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "core/scheduler.h"
#include "frame_decoder/frame_decoder.h"

namespace tarvik::board {

class SentStreamSplitter {
 public:
  using Text = std::function<void(std::uint8_t byte, Nanoseconds at)>;
  using Frame = std::function<void(const frames::DecoderEvent& event, Nanoseconds settledAt)>;

  SentStreamSplitter(Scheduler& scheduler, Text text, Frame frame);
  ~SentStreamSplitter();
  SentStreamSplitter(const SentStreamSplitter&) = delete;
  SentStreamSplitter& operator=(const SentStreamSplitter&) = delete;

  // `at` is the end of the byte's stop bit.
  void add(std::uint8_t byte, Nanoseconds at);
  // The run has ended at `end`: what the decoder still holds is settled and passed on.
  void finish(Nanoseconds end);
  // The time of the earliest byte held that may still go on as text; frames are stamped when
  // they are settled, so the bytes known to be in a frame hold nothing back.
  [[nodiscard]] std::optional<Nanoseconds> pendingSince() const;

 private:
  struct TimedByte {
    std::uint8_t value;
    Nanoseconds at;
  };
  void lineWentQuiet();
  // Passes on the bytes of every event the decoder reported, in capture order.
  void route(Nanoseconds settledAt);
  void watchQuiet();

  Scheduler& scheduler_;
  Scheduler::Slot quietWatch_;
  Text text_;
  Frame frame_;
  frames::FrameDecoder decoder_{frames::GarbageReporting::AsSoonAsKnown};
  std::vector<frames::DecoderEvent> events_;
  std::deque<TimedByte> held_;
  std::size_t heldOffset_ = 0;  // the capture offset of held_.front()
  Nanoseconds lastAt_ = 0;
  // While events are passed on, the held bytes of the later ones are not accounted for by the
  // decoder any more.
  bool routing_ = false;
};

}  // namespace tarvik::board
