// The debugger's bytes, in whatever pieces the connection delivers them, turned into what they
// mean: packets, acknowledgements and interrupt requests.
//
// The reader takes one byte at a time and keeps only the packet it is inside of, so a caller can
// stop between two events and leave the bytes after them for later. A packet's payload comes out
// as it was sent: escapes belong to the data of the packets that carry binary data and are undone
// by their parser. Memory is bounded: a payload longer than the limit is read to its end, its
// checksum checked, and reported without its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "protocol_limits.h"

namespace tarvik::board::gdb {

struct PacketReceived {
  std::string payload;
  bool operator==(const PacketReceived&) const = default;
};
struct AckReceived {
  bool operator==(const AckReceived&) const = default;
};
struct NackReceived {
  bool operator==(const NackReceived&) const = default;
};
// 0x03 between packets: stop the running target.
struct InterruptReceived {
  bool operator==(const InterruptReceived&) const = default;
};
// A packet whose checksum does not match its payload (or is not two hex digits): answered with
// a nack so that gdb sends it again.
struct CorruptPacket {
  bool operator==(const CorruptPacket&) const = default;
};
// A packet that arrived whole but is longer than we accept: answered with an error.
struct OversizedPacket {
  std::size_t length = 0;
  bool operator==(const OversizedPacket&) const = default;
};

using ReaderEvent =
    std::variant<PacketReceived, AckReceived, NackReceived, InterruptReceived, CorruptPacket, OversizedPacket>;

class PacketReader {
 public:
  explicit PacketReader(std::size_t longestPayload = kPacketSize) : longestPayload_(longestPayload) {}

  // The event this byte completes, if any. Bytes between packets that mean nothing are skipped,
  // as gdb skips them; a '$' inside a packet starts a new one, dropping the unfinished one.
  std::optional<ReaderEvent> push(std::uint8_t byte);

 private:
  enum class Place { BetweenPackets, InPayload, FirstChecksumDigit, SecondChecksumDigit };

  void startPacket();
  ReaderEvent finishPacket();

  std::size_t longestPayload_;
  Place place_ = Place::BetweenPackets;
  std::string payload_;
  std::size_t length_ = 0;  // counts on past the limit, where payload_ stops growing
  std::uint8_t sum_ = 0;
  std::uint8_t sentSum_ = 0;
  bool sentSumReadable_ = true;
};

}  // namespace tarvik::board::gdb
