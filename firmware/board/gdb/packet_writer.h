// Our side of the acknowledgement protocol. In ack mode (the start of every connection) each
// packet we send waits for gdb's '+' before the next one goes, and a '-' sends it again; packets
// made meanwhile queue in order. After QStartNoAckMode packets go as soon as they are made, and
// neither side acknowledges anything.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace tarvik::board::gdb {

class PacketWriter {
 public:
  // Where framed packets and acknowledgements go: the connection.
  using Send = std::function<void(std::string_view bytes)>;

  explicit PacketWriter(Send send) : send_(std::move(send)) {}

  [[nodiscard]] bool acknowledging() const { return acknowledging_; }

  // Our answer to a packet that gdb sent: '+' if it arrived whole, '-' if not. Nothing once
  // acknowledgements are off.
  void acknowledge(bool arrivedWhole);

  void sendPacket(std::string_view payload);

  // gdb's acknowledgement of the packet in flight.
  void acknowledged();
  void rejected();

  // From now on no acknowledgements, either way; whatever waits goes at once.
  void stopAcknowledging();
  // Sends whatever waits without waiting for acknowledgements, before the connection closes.
  void flush();

 private:
  void sendFramed(std::string frame);

  Send send_;
  bool acknowledging_ = true;
  bool awaitingAck_ = false;
  std::string inFlight_;
  std::deque<std::string> waiting_;
};

}  // namespace tarvik::board::gdb
