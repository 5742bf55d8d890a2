// A streaming decoder of a serial capture: fed one byte at a time as the bytes leave the UART,
// it finds each frame by its header, checks it, and reports every byte of the capture exactly
// once, either inside a complete frame or in a garbage run, in capture order.
//
// A listener that shows the bytes outside frames as they come (the board's trace) asks for
// garbage as soon as it is known and tells the decoder when the line goes quiet; a listing of
// a whole capture (tarvik-frames) keeps one event per garbage run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "frame_decoder/decoder_events.h"

namespace tarvik::frames {

// How garbage outside frames is reported; cut frames are always reported whole.
enum class GarbageReporting {
  WholeRuns,      // one event per run, once a header or the end of the capture closes it
  AsSoonAsKnown,  // as soon as the bytes cannot start a header: a run may come in several pieces
};

class FrameDecoder {
 public:
  explicit FrameDecoder(GarbageReporting reporting = GarbageReporting::WholeRuns) : reporting_(reporting) {}

  // Appends to `out` whatever the byte settles: a garbage run ended by a header, a frame cut by
  // the next header, or a complete frame.
  void feed(std::uint8_t byte, std::vector<DecoderEvent>& out);
  // The capture has ended: reports the garbage run or the cut frame still pending. The decoder
  // is then ready for a new capture starting at offset 0.
  void finish(std::vector<DecoderEvent>& out);
  // The line has been idle for longer than between two bytes of a frame, which the device sends
  // back to back: a header start held back is no header, and a whole frame held back for a
  // header look-alike in its last bytes is complete. Bytes of an unfinished frame stay pending.
  void lineWentQuiet(std::vector<DecoderEvent>& out);

  // Offset of the first byte that may still be reported as Unframed garbage: every byte before
  // it that is not reported yet will be reported inside a frame or a cut frame. May be beyond
  // bytesSeen() while a frame is being received.
  [[nodiscard]] std::size_t firstPossiblyUnframed() const;

  // Bytes fed since the start of the capture.
  [[nodiscard]] std::size_t bytesSeen() const { return nextOffset_; }

 private:
  enum class Mode { Searching, InFrame };
  struct HeaderMatch {
    std::size_t position;
    bool complete;  // false: a header prefix runs to the end of what is pending
  };

  // Settles as much of `pending_` as the bytes seen so far allow.
  void settle(std::vector<DecoderEvent>& out);
  // Returns true when it settled something and should be called again.
  bool settleSearching(std::vector<DecoderEvent>& out);
  bool settleInFrame(std::vector<DecoderEvent>& out);

  // Reports the 48 pending bytes of the current frame and goes back to searching.
  void reportFrame(std::vector<DecoderEvent>& out);
  // Moves `count` pending bytes to the garbage run, reporting it at once if so asked.
  void settleGarbage(std::size_t count, std::vector<DecoderEvent>& out);

  std::optional<HeaderMatch> findHeader(std::size_t from) const;
  void dropPending(std::size_t count);
  void addToGarbage(std::size_t count);
  void flushGarbage(std::vector<DecoderEvent>& out);
  void reportCut(std::size_t length, GarbageKind kind, std::vector<DecoderEvent>& out);

  GarbageReporting reporting_;
  Mode mode_ = Mode::Searching;
  std::size_t nextOffset_ = 0;
  // Undecided bytes; in a frame they start with its header. Never longer than a frame plus a
  // header, because garbage is counted out of it as soon as it cannot start a header.
  std::vector<std::uint8_t> pending_;
  std::size_t pendingOffset_ = 0;
  // The garbage run so far, before the pending bytes.
  Garbage garbage_;
};

// Decodes a whole capture.
std::vector<DecoderEvent> decodeAll(std::span<const std::uint8_t> capture);

}  // namespace tarvik::frames
