// The debugger's connection: a TCP port on 127.0.0.1, never on any other address, so that only
// programs of this machine can reach a run. One client at a time: another that connects while
// one is served is accepted and closed at once, so that it fails at once instead of waiting.
//
// No threads: the caller waits for a client, then either waits for bytes (target halted) or
// polls for them without waiting (target running). A wait returns early when a signal arrives,
// so that the caller can look at its stop flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

namespace tarvik::board::gdb {

// The port cannot be listened on; what() names it and says why.
struct ServerRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class LoopbackServer {
 public:
  enum class Wait { ForBytes, No };

  // Listens on 127.0.0.1:port; port 0 takes a free one (port() tells which).
  explicit LoopbackServer(std::uint16_t port);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  [[nodiscard]] std::uint16_t port() const { return port_; }

  // Waits until a client connects (closing the connection of the one served, if any). False
  // when a signal interrupted the wait.
  bool waitForClient();
  [[nodiscard]] bool connected() const { return client_ >= 0; }

  // Reads what the client sent, up to into.size() bytes; returns how many. With Wait::ForBytes
  // waits until something arrives, the client goes away or a signal comes. 0 with connected()
  // false: the client has gone.
  std::size_t receive(std::span<std::uint8_t> into, Wait wait);

  // Writes all of `bytes`; a client that has gone is dropped (connected() turns false).
  void send(std::string_view bytes);

  void disconnect();

 private:
  // Accepts and closes clients that connected while one is served.
  void refuseOthers();

  int listener_ = -1;
  int client_ = -1;
  std::uint16_t port_ = 0;
};

}  // namespace tarvik::board::gdb
