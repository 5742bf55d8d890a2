// Sending packets with and without acknowledgements.
#include "packet_writer.h"

#include "packet_frame.h"

namespace tarvik::board::gdb {

// Sends '+' or '-' only while acknowledging_ holds; once stopAcknowledging() clears it, this sends
// nothing.
void PacketWriter::acknowledge(bool arrivedWhole) {
  if (acknowledging_) {
    send_(std::string_view(arrivedWhole ? "+" : "-"));
  }
}

// The frame is built before it queues, so waiting_ and inFlight_ hold whole frames and rejected()
// can resend inFlight_ byte for byte.
void PacketWriter::sendPacket(std::string_view payload) {
  std::string frame = framePacket(payload);
  if (awaitingAck_) {
    waiting_.push_back(std::move(frame));
    return;
  }
  sendFramed(std::move(frame));
}

void PacketWriter::acknowledged() {
  if (!awaitingAck_) {
    return;  // gdb's '+' on connecting, or a repeated one: nothing of ours was in flight
  }
  // Cleared before sendFramed so the next queued frame becomes the new frame in flight.
  awaitingAck_ = false;
  inFlight_.clear();
  if (!waiting_.empty()) {
    std::string next = std::move(waiting_.front());
    waiting_.pop_front();
    sendFramed(std::move(next));
  }
}

void PacketWriter::rejected() {
  if (awaitingAck_) {
    send_(inFlight_);
  }
}

void PacketWriter::stopAcknowledging() {
  acknowledging_ = false;
  flush();
}

void PacketWriter::flush() {
  awaitingAck_ = false;
  inFlight_.clear();
  while (!waiting_.empty()) {
    send_(waiting_.front());
    waiting_.pop_front();
  }
}

// A frame is kept only in ack mode; in no-ack mode awaitingAck_ stays false, so sendPacket never
// queues.
void PacketWriter::sendFramed(std::string frame) {
  send_(frame);
  if (acknowledging_) {
    awaitingAck_ = true;
    inFlight_ = std::move(frame);
  }
}

}  // namespace tarvik::board::gdb
