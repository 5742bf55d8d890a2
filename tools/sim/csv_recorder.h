// The run as CSV text: the header, then one row per step, each number in its shortest exact form
// ("nan", "inf" and "-inf" spelt so), written through a buffer of its own in large pieces.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>

#include "run_recorder.h"

namespace tarvik::sim {

class CsvRecorder final : public RunRecorder {
 public:
  explicit CsvRecorder(std::ostream& out);

  void begin(std::span<const std::string> columns) override;
  void row(std::int64_t step, std::span<const double> values) override;
  void flush() override;

 private:
  void writeIfFull();

  std::ostream& out_;
  std::string buffer_;
};

}  // namespace tarvik::sim
