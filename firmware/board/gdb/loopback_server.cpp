// The TCP listener on the loopback address, with POSIX sockets.
#include "loopback_server.h"

#include <array>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvik::board::gdb {
namespace {

[[noreturn]] void refuse(std::uint16_t port, std::string_view what) {
  throw ServerRefused(fmt::format("cannot listen on 127.0.0.1:{}: {}: {}", port, what, std::strerror(errno)));
}

}  // namespace

LoopbackServer::LoopbackServer(std::uint16_t port) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) {
    refuse(port, "no socket");
  }
  // A run started just after another may take the same port at once.
  const int yes = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int bindError = errno;
    close(listener_);
    errno = bindError;
    refuse(port, "bind");
  }
  socklen_t length = sizeof address;
  if (listen(listener_, 4) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const int listenError = errno;
    close(listener_);
    errno = listenError;
    refuse(port, "listen");
  }
  port_ = ntohs(address.sin_port);
}

LoopbackServer::~LoopbackServer() {
  disconnect();
  close(listener_);
}

bool LoopbackServer::waitForClient() {
  disconnect();
  pollfd ready{listener_, POLLIN, 0};
  if (poll(&ready, 1, -1) < 0) {
    return false;  // a signal
  }
  client_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client_ < 0) {
    return false;  // the client gave up between connecting and being accepted: the caller waits again
  }
  // Packets are small and each waits for its answer: send them at once.
  const int yes = 1;
  setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  return true;
}

std::size_t LoopbackServer::receive(std::span<std::uint8_t> into, Wait wait) {
  if (!connected() || into.empty()) {
    return 0;
  }
  std::array<pollfd, 2> ready{{{client_, POLLIN, 0}, {listener_, POLLIN, 0}}};
  for (;;) {
    ready[0].revents = ready[1].revents = 0;
    if (poll(ready.data(), ready.size(), wait == Wait::ForBytes ? -1 : 0) < 0) {
      return 0;  // a signal: the caller looks at its flags and comes back
    }
    if ((ready[1].revents & POLLIN) != 0) {
      refuseOthers();
    }
    if (ready[0].revents != 0) {
      break;
    }
    if (wait == Wait::No) {
      return 0;
    }
  }
  const ssize_t count = recv(client_, into.data(), into.size(), 0);
  if (count <= 0) {
    if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
      disconnect();
    }
    return 0;
  }
  return static_cast<std::size_t>(count);
}

void LoopbackServer::send(std::string_view bytes) {
  while (connected() && !bytes.empty()) {
    // MSG_NOSIGNAL: a client that has gone is an error to handle here, not a SIGPIPE.
    const ssize_t count = ::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      disconnect();
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

void LoopbackServer::disconnect() {
  if (client_ >= 0) {
    close(client_);
    client_ = -1;
  }
}

void LoopbackServer::refuseOthers() {
  pollfd pending{listener_, POLLIN, 0};
  while (poll(&pending, 1, 0) == 1 && (pending.revents & POLLIN) != 0) {
    const int other = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (other < 0) {
      return;
    }
    close(other);
  }
}

}  // namespace tarvik::board::gdb
