// The pseudo-terminal and its link.
#include "pty_link.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fmt/format.h>
#include <termios.h>
#include <unistd.h>

namespace tarvik::board::live {
namespace {

// Whether `link` is a symbolic link into /dev/pts whose terminal is gone.
bool isStaleTerminalLink(const std::filesystem::path& link) {
  // The error_code overloads make a missing path or an unreadable link count as not stale instead
  // of throwing.
  std::error_code error;
  if (!std::filesystem::is_symlink(std::filesystem::symlink_status(link, error))) {
    return false;
  }
  const std::filesystem::path target = std::filesystem::read_symlink(link, error);
  // Only a target directly under /dev/pts counts, which is how the constructor writes its links. A
  // relative target or a target in another directory is never replaced.
  if (error || target.parent_path() != "/dev/pts") {
    return false;
  }
  // If the target's existence cannot be decided, the link is not stale, so the constructor refuses
  // rather than removing something.
  return !std::filesystem::exists(target, error) && !error;
}

}  // namespace

PtyLink::PtyLink(std::filesystem::path link) : link_(std::move(link)) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(link_, error);
  // The path is checked without following links, so a file, a directory, a link to a file or a
  // dangling link all count as taken.
  if (std::filesystem::exists(status) || std::filesystem::is_symlink(status)) {
    if (!isStaleTerminalLink(link_)) {
      throw PtyRefused("the path already exists and is not a link this run made; remove it or name another");
    }
    // A failed removal is ignored here; create_symlink below then fails and reports it.
    std::filesystem::remove(link_, error);
  }

  // The Descriptor owns the controller from here on, so each throw below closes it. O_NONBLOCK
  // makes read and write return at once.
  controller_.reset(posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!controller_.valid() || grantpt(controller_.get()) != 0 || unlockpt(controller_.get()) != 0) {
    throw PtyRefused(fmt::format("cannot make a pseudo-terminal: {}", std::strerror(errno)));
  }
  char name[128] = {};
  if (ptsname_r(controller_.get(), name, sizeof name) != 0) {
    throw PtyRefused(fmt::format("cannot name the pseudo-terminal: {}", std::strerror(errno)));
  }
  // The raw settings are set through this held descriptor. Because it stays open, the settings
  // last across every client's opens and closes.
  deviceHeld_.reset(open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  termios settings{};
  if (!deviceHeld_.valid() || tcgetattr(deviceHeld_.get(), &settings) != 0) {
    throw PtyRefused(fmt::format("cannot open the pseudo-terminal {}: {}", name, std::strerror(errno)));
  }
  // Raw mode turns off echo, line editing, CR/LF translation and signal characters, so bytes such
  // as Ctrl-C pass as data.
  cfmakeraw(&settings);
  // What a program that does not set the speed reads back; the pseudo-terminal itself has none.
  cfsetispeed(&settings, B19200);
  cfsetospeed(&settings, B19200);
  if (tcsetattr(deviceHeld_.get(), TCSANOW, &settings) != 0) {
    throw PtyRefused(fmt::format("cannot make the pseudo-terminal {} raw: {}", name, std::strerror(errno)));
  }

  // The link points at the absolute device name, such as /dev/pts/3, which is the form
  // isStaleTerminalLink recognises on a later run.
  std::filesystem::create_symlink(name, link_, error);
  if (error) {
    throw PtyRefused(fmt::format("cannot make the link: {}", error.message()));
  }
  // Only now: the destructor removes the link when it leads here.
  device_ = name;
}

// The link is removed first; the members are then destroyed in reverse order, so deviceHeld_
// closes before controller_.
PtyLink::~PtyLink() {
  std::error_code error;
  // The comparison is against device_, so a file or other link put at the path since then is left
  // in place.
  if (!device_.empty() && std::filesystem::is_symlink(std::filesystem::symlink_status(link_, error)) &&
      std::filesystem::read_symlink(link_, error) == device_) {
    std::filesystem::remove(link_, error);
  }
}

PtyLink::Descriptor::~Descriptor() { reset(-1); }

// The held descriptor is closed before the new one is taken; reset(-1) just closes.
void PtyLink::Descriptor::reset(int fd) {
  if (fd_ >= 0) {
    close(fd_);
  }
  fd_ = fd;
}

std::size_t PtyLink::read(std::span<std::uint8_t> into) {
  if (into.empty()) {
    return 0;
  }
  // With the non-blocking controller, "nothing yet" (-1 with EAGAIN), an error and zero all return
  // 0.
  const ssize_t count = ::read(controller_.get(), into.data(), into.size());
  return count > 0 ? static_cast<std::size_t>(count) : 0;
}

void PtyLink::write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(controller_.get(), bytes.data(), bytes.size());
    // A write interrupted by a signal before any byte moved is retried.
    if (count < 0 && errno == EINTR) {
      continue;
    }
    // A full terminal (EAGAIN), an error or a zero count drops the rest of this call's bytes into
    // dropped_. Bytes already written stay written; a 64 KiB write drops some bytes but not all.
    if (count <= 0) {
      dropped_ += bytes.size();
      return;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
}

}  // namespace tarvik::board::live
