// Routing the echo lines and warnings.
#include "echo_output.h"

#include <fmt/format.h>

#include "usage_error.h"

namespace tarvik::sim {

EchoOutput::EchoOutput(std::ostream& standardError, std::optional<std::filesystem::path> file, bool quiet)
    : standardError_(standardError), file_(std::move(file)), quiet_(quiet), routed_(nullptr) {
  // Without a buffer, the stream drops what it is given.
  if (file_) routed_.rdbuf(&held_);
}

void EchoOutput::open() {
  if (!file_) return;
  written_.open(*file_);
  if (!written_) throw UsageError(fmt::format("--echo {}: cannot write the echo lines", file_->string()));
  written_ << held_.view();
  routed_.rdbuf(written_.rdbuf());
}

void EchoOutput::close() {
  if (!file_) return;
  routed_.flush();
  written_.close();
  if (!written_) throw UsageError(fmt::format("--echo {}: the echo lines could not be written", file_->string()));
}

}  // namespace tarvik::sim
