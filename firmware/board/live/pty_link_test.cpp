// The pseudo-terminal as a program on the other side sees it: reached through the link, raw in
// both directions, refused where something else already is, and gone when the run ends.
#include "pty_link.h"

#include <array>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "scratch_directory.h"

namespace tarvik::board::live {
namespace {

using test_support::ScratchDirectory;

// A program that opened the port, as picocom or pyserial would.
class Client {
 public:
  explicit Client(const std::filesystem::path& port) : fd_(open(port.c_str(), O_RDWR | O_NOCTTY)) {}
  ~Client() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  [[nodiscard]] bool opened() const { return fd_ >= 0; }
  void write(std::string_view bytes) const {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // What arrives within a short while (the other side has already written it).
  [[nodiscard]] std::string read() const {
    std::string bytes;
    pollfd ready{fd_, POLLIN, 0};
    while (poll(&ready, 1, 200) == 1) {
      std::array<char, 256> chunk{};
      const ssize_t count = ::read(fd_, chunk.data(), chunk.size());
      if (count <= 0) {
        break;
      }
      bytes.append(chunk.data(), static_cast<std::size_t>(count));
    }
    return bytes;
  }

 private:
  int fd_;
};

std::string readFromBoardSide(PtyLink& link) {
  std::string bytes;
  std::array<std::uint8_t, 64> chunk{};
  for (int attempt = 0; attempt < 200 && bytes.size() < 5; ++attempt) {
    const std::size_t count = link.read(chunk);
    bytes.append(reinterpret_cast<const char*>(chunk.data()), count);
    if (count == 0) {
      usleep(1000);
    }
  }
  return bytes;
}

TEST(PtyLink, CarriesEveryByteAsItIsBothWays) {
  ScratchDirectory scratch;
  PtyLink link(scratch / "board.pty");
  EXPECT_EQ(std::filesystem::read_symlink(scratch / "board.pty"), link.device());
  Client client(scratch / "board.pty");
  ASSERT_TRUE(client.opened());

  // Carriage returns, line feeds, Ctrl-C and bytes above 0x7F pass unchanged, and nothing echoes.
  const std::string toBoard("0\r\n\x03\xFF", 5);
  client.write(toBoard);
  EXPECT_EQ(readFromBoardSide(link), toBoard);
  EXPECT_EQ(client.read(), "");

  const std::string fromBoard("T\r\n\x00\x7F\xDF", 6);
  link.write({reinterpret_cast<const std::uint8_t*>(fromBoard.data()), fromBoard.size()});
  EXPECT_EQ(client.read(), fromBoard);
  EXPECT_EQ(link.dropped(), 0U);
}

TEST(PtyLink, DropsWhatNoProgramReadsOnceTheTerminalIsFull) {
  ScratchDirectory scratch;
  PtyLink link(scratch / "board.pty");
  const std::vector<std::uint8_t> bytes(64 * 1024, 0x55);
  link.write(bytes);
  EXPECT_GT(link.dropped(), 0U);
  EXPECT_LT(link.dropped(), bytes.size());
}

TEST(PtyLink, RefusesAPathThatHoldsSomethingElse) {
  ScratchDirectory scratch;
  const auto file = scratch / "notes.txt";
  std::ofstream(file) << "keep me";
  const auto linkToFile = scratch / "to-notes";
  std::filesystem::create_symlink(file, linkToFile);
  const auto dangling = scratch / "dangling";
  std::filesystem::create_symlink(scratch / "nothing-here", dangling);
  const auto folder = scratch / "folder";
  std::filesystem::create_directory(folder);

  for (const auto& taken : {file, linkToFile, dangling, folder}) {
    EXPECT_THROW(PtyLink link(taken), PtyRefused) << taken;
  }
  std::string kept;
  std::getline(std::ifstream(file), kept);
  EXPECT_EQ(kept, "keep me");
  EXPECT_EQ(std::filesystem::read_symlink(linkToFile), file);
  EXPECT_EQ(std::filesystem::read_symlink(dangling), scratch / "nothing-here");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(PtyLink, ReplacesALinkThatAKilledRunLeftBehind) {
  ScratchDirectory scratch;
  const auto port = scratch / "board.pty";
  std::string formerDevice;
  {
    PtyLink former(scratch / "former.pty");
    formerDevice = former.device();
  }
  // The former terminal is gone; a link to it is what a killed run leaves.
  ASSERT_FALSE(std::filesystem::exists(formerDevice));
  std::filesystem::create_symlink(formerDevice, port);
  PtyLink link(port);
  EXPECT_EQ(std::filesystem::read_symlink(port), link.device());
}

TEST(PtyLink, RemovesItsLinkAtTheEndButNotWhatReplacedIt) {
  ScratchDirectory scratch;
  const auto port = scratch / "board.pty";
  { PtyLink link(port); }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(port)));

  {
    PtyLink link(port);
    std::filesystem::remove(port);
    std::ofstream(port) << "someone else's";
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(port));
}

}  // namespace
}  // namespace tarvik::board::live
