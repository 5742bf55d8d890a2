// The listener on a real loopback socket: a free port when asked for port 0, one client at a
// time with any other refused at once, a client that leaves, a port already taken, and no
// address but 127.0.0.1.
#include "loopback_server.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvik::board::gdb {
namespace {

// gdb's end of the connection.
class Client {
 public:
  // Connects in the constructor. A failed socket or connect leaves connected() false rather than
  // throwing, so tests can expect a refusal.
  Client(std::uint16_t port, in_addr_t address = htonl(INADDR_LOOPBACK))
      : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address;
    to.sin_port = htons(port);
    // fd_ is checked first, so connect is never called on a failed socket.
    connected_ = fd_ >= 0 && connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
  }
  ~Client() { close(); }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  [[nodiscard]] bool connected() const { return connected_; }
  void send(std::string_view bytes) const {
    // One send must hand over every byte; ASSERT_EQ in this void function ends it on failure.
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  // What arrives within a while; closed() tells whether the server closed the connection.
  std::string receive() {
    std::string bytes;
    pollfd ready{fd_, POLLIN, 0};
    // Waits up to 2000 ms for the first bytes, then reads on only while more are ready at once. A
    // quiet connection yields "" after two seconds.
    while (poll(&ready, 1, 2000) == 1) {
      std::array<char, 256> chunk{};
      const ssize_t count = recv(fd_, chunk.data(), chunk.size(), 0);
      // At end of stream poll reports the socket readable and recv returns 0, which is taken as
      // the server closing.
      if (count <= 0) {
        closedByServer_ = true;
        break;
      }
      bytes.append(chunk.data(), static_cast<std::size_t>(count));
      if (poll(&ready, 1, 0) != 1) break;
    }
    return bytes;
  }
  [[nodiscard]] bool closedByServer() const { return closedByServer_; }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool connected_ = false;
  bool closedByServer_ = false;
};

// A single receive call into 64 bytes, enough for these packets.
std::string receiveText(LoopbackServer& server, LoopbackServer::Wait wait) {
  std::array<std::uint8_t, 64> buffer{};
  const std::size_t count = server.receive(buffer, wait);
  return {reinterpret_cast<const char*>(buffer.data()), count};
}

TEST(LoopbackServer, ServesOneClientAndRefusesOthersAtOnce) {
  LoopbackServer server(0);
  // Port 0 asks for a free port, and port() reports the one assigned.
  ASSERT_NE(server.port(), 0);
  // Connecting before waitForClient works because the listener queues the connection until it is
  // accepted.
  Client gdb(server.port());
  ASSERT_TRUE(gdb.connected());
  ASSERT_TRUE(server.waitForClient());
  // Wait::No with nothing sent returns at once with zero bytes.
  EXPECT_EQ(receiveText(server, LoopbackServer::Wait::No), "");

  gdb.send("+$?#3f");
  EXPECT_EQ(receiveText(server, LoopbackServer::Wait::ForBytes), "+$?#3f");
  server.send("+$S05#b8");
  EXPECT_EQ(gdb.receive(), "+$S05#b8");

  // A second debugger connects, and is closed as soon as the server looks at its connection.
  Client second(server.port());
  // connect succeeds while the connection is still queued; the refusal comes only when the server
  // polls.
  ASSERT_TRUE(second.connected());
  // This receive finds the listener readable, and refuseOthers accepts and closes the second
  // client.
  EXPECT_EQ(receiveText(server, LoopbackServer::Wait::No), "");
  EXPECT_EQ(second.receive(), "");
  EXPECT_TRUE(second.closedByServer());
  // The first is still served.
  gdb.send("$g#67");
  EXPECT_EQ(receiveText(server, LoopbackServer::Wait::ForBytes), "$g#67");
  EXPECT_TRUE(server.connected());
}

TEST(LoopbackServer, NoticesAClientThatLeftAndWaitsForTheNext) {
  LoopbackServer server(0);
  {
    Client gdb(server.port());
    ASSERT_TRUE(server.waitForClient());
    // The client closes at the end of this block, before the server reads anything.
    gdb.send("$k#6b");
  }
  // Bytes sent before the close are still delivered.
  EXPECT_EQ(receiveText(server, LoopbackServer::Wait::ForBytes), "$k#6b");
  // Then recv returns 0, so the server drops the client and this read is empty.
  EXPECT_EQ(receiveText(server, LoopbackServer::Wait::ForBytes), "");
  EXPECT_FALSE(server.connected());
  server.send("$OK#9a");  // to nobody: dropped, not a SIGPIPE

  Client next(server.port());
  ASSERT_TRUE(server.waitForClient());
  server.send("$OK#9a");
  EXPECT_EQ(next.receive(), "$OK#9a");
}

TEST(LoopbackServer, RefusesAPortAlreadyTakenNamingIt) {
  LoopbackServer first(0);
  try {
    LoopbackServer second(first.port());
    // Reached only if the constructor did not throw.
    FAIL() << "a second server listens on the same port";
  } catch (const ServerRefused& refused) {
    EXPECT_NE(std::string(refused.what()).find("127.0.0.1:" + std::to_string(first.port())), std::string::npos)
        << refused.what();
  }
}

TEST(LoopbackServer, CannotBeReachedThroughAnyOtherAddress) {
  LoopbackServer server(0);
  ifaddrs* addresses = nullptr;
  ASSERT_EQ(getifaddrs(&addresses), 0);
  std::optional<in_addr_t> other;
  for (const ifaddrs* entry = addresses; entry != nullptr && !other; entry = entry->ifa_next) {
    if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET) {
      const in_addr_t address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
      // A first octet of 127 is a loopback address, which would reach the server, so only others
      // are tried.
      if ((ntohl(address) >> 24) != 127) other = address;
    }
  }
  freeifaddrs(addresses);
  if (!other) {
    GTEST_SKIP() << "this machine has no IPv4 address besides the loopback";
  }
  Client outsider(server.port(), *other);
  EXPECT_FALSE(outsider.connected());
}

}  // namespace
}  // namespace tarvik::board::gdb
