// A pseudo-terminal for the board's serial link, reached through a symbolic link that programs
// open as they would open a serial port (picocom, pyserial, the PC-side application).
//
// The terminal is raw: no echo, no line translation, every byte as it is. This side keeps the
// device open itself, so that a program may open and close the port as often as it likes
// without the terminal hanging up or losing its settings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvik::board::live {

// The link cannot be made where it was asked for; what() says why.
struct PtyRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class PtyLink {
 public:
  // Makes the terminal and the link at `link`. Anything already at `link` is refused
  // (PtyRefused), except a link to a pseudo-terminal that no longer exists: one a run left
  // behind when it was killed, which is replaced.
  explicit PtyLink(std::filesystem::path link);
  // Removes the link if it still leads to this terminal, then closes the terminal.
  ~PtyLink();
  PtyLink(const PtyLink&) = delete;
  PtyLink& operator=(const PtyLink&) = delete;

  [[nodiscard]] const std::filesystem::path& link() const { return link_; }
  // The terminal's device, e.g. /dev/pts/3.
  [[nodiscard]] const std::string& device() const { return device_; }

  // Reads what programs wrote, up to `into.size()` bytes, without waiting; returns how many.
  std::size_t read(std::span<std::uint8_t> into);
  // Writes what the board sent, without waiting: what the terminal cannot take now (no program
  // reads and its buffer is full) is dropped and counted, as bytes on a line nobody listens to.
  void write(std::span<const std::uint8_t> bytes);
  [[nodiscard]] std::uint64_t dropped() const { return dropped_; }

 private:
  // Closes its file descriptor when it goes, so that a half-made terminal is not left open.
  class Descriptor {
   public:
    Descriptor() = default;
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // Takes `fd` (negative: none), closing the one held.
    void reset(int fd);
    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool valid() const { return fd_ >= 0; }

   private:
    int fd_ = -1;
  };

  std::filesystem::path link_;
  std::string device_;
  Descriptor controller_;
  // Held open by this side for the whole run (see the file comment).
  Descriptor deviceHeld_;
  std::uint64_t dropped_ = 0;
};

}  // namespace tarvik::board::live
