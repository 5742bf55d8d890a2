// Writing the run as CSV.
#include "csv_recorder.h"

#include <utility>

#include "number_text.h"

namespace tarvik::sim {

namespace {

// Large enough that the stream is called once per some thousand rows.
constexpr std::size_t kBufferSize = 1 << 16;

}  // namespace

CsvRecorder::CsvRecorder(std::ostream& out, CsvLayout layout) : out_(out), layout_(std::move(layout)) {
  // Headroom above the threshold lets the row that crosses `kBufferSize` be appended without the
  // string growing, as long as that row is under 4096 characters.
  buffer_.reserve(kBufferSize + 4096);
}

// Needs at least 1 + `leftOut` names. Example: columns {step, a, b, c} with `leftOut` 1 give the
// header "step,b,c", plus ",time" after "step" when `stepTime` is set.
void CsvRecorder::begin(std::span<const std::string> columns) {
  buffer_ += columns.front();
  if (layout_.stepTime) buffer_ += ",time";
  for (const std::string& column : columns.subspan(1 + layout_.leftOut)) {
    buffer_ += ',';
    buffer_ += column;
  }
  buffer_ += '\n';
  writeIfFull();
}

void CsvRecorder::row(std::int64_t step, std::span<const double> values) {
  appendWholeNumber(buffer_, step);
  if (layout_.stepTime) {
    buffer_ += ',';
    layout_.stepTime->appendSecondsAt(buffer_, step);
  }
  // The values line up with the column names from the second one on, so skipping `leftOut` here
  // drops the same columns that `begin` dropped from the header.
  for (double value : values.subspan(layout_.leftOut)) {
    buffer_ += ',';
    appendNumber(buffer_, value);
  }
  buffer_ += '\n';
  writeIfFull();
}

void CsvRecorder::writeIfFull() {
  if (buffer_.size() < kBufferSize) return;
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}

// Must follow the last row: until then, rows below the threshold stay only in the buffer.
void CsvRecorder::flush() {
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
  out_.flush();
}

}  // namespace tarvik::sim
