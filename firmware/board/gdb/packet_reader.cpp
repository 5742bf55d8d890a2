// The incremental packet reader.
#include "packet_reader.h"

#include "hex_digits.h"
#include "packet_frame.h"

namespace tarvik::board::gdb {

std::optional<ReaderEvent> PacketReader::push(std::uint8_t byte) {
  const auto c = static_cast<char>(byte);
  switch (place_) {
    case Place::BetweenPackets:
      if (c == kPacketStart) {
        startPacket();
      } else if (c == kAck) {
        return AckReceived{};
      } else if (c == kNack) {
        return NackReceived{};
      } else if (c == kInterruptByte) {
        return InterruptReceived{};
      }
      // Any other byte between packets is dropped with no event.
      return std::nullopt;
    case Place::InPayload:
      if (c == kPacketStart) {
        // The unfinished packet is discarded without any event.
        startPacket();
      } else if (c == kChecksumMark) {
        place_ = Place::FirstChecksumDigit;
      } else {
        // The sum covers every byte, even past the limit, so an oversized packet's checksum is
        // still checked.
        sum_ = static_cast<std::uint8_t>(sum_ + byte);
        // length_ counts all bytes, while payload_ keeps only the first longestPayload_.
        if (++length_ <= longestPayload_) {
          payload_ += c;
        }
      }
      return std::nullopt;
    case Place::FirstChecksumDigit: {
      const std::optional<std::uint8_t> digit = hexDigitValue(c);
      // A non-hex digit only marks the sum unreadable. The next byte is still taken as the second
      // digit, so the frame always ends two bytes after '#'.
      sentSumReadable_ = digit.has_value();
      sentSum_ = static_cast<std::uint8_t>(digit.value_or(0) << 4);
      place_ = Place::SecondChecksumDigit;
      return std::nullopt;
    }
    case Place::SecondChecksumDigit: {
      const std::optional<std::uint8_t> digit = hexDigitValue(c);
      sentSumReadable_ = sentSumReadable_ && digit.has_value();
      sentSum_ = static_cast<std::uint8_t>(sentSum_ | digit.value_or(0));
      return finishPacket();
    }
  }
  return std::nullopt;
}

void PacketReader::startPacket() {
  place_ = Place::InPayload;
  payload_.clear();
  length_ = 0;
  sum_ = 0;
}

ReaderEvent PacketReader::finishPacket() {
  place_ = Place::BetweenPackets;
  // Checksum before length, so a corrupt oversized packet is reported as corrupt.
  if (!sentSumReadable_ || sentSum_ != sum_) {
    payload_.clear();
    return CorruptPacket{};
  }
  if (length_ > longestPayload_) {
    payload_.clear();
    return OversizedPacket{length_};
  }
  std::string payload;
  // Swapping hands the text out without a copy and leaves payload_ empty.
  payload.swap(payload_);
  return PacketReceived{std::move(payload)};
}

}  // namespace tarvik::board::gdb
