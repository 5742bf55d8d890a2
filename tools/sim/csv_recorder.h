// The run as CSV text: the header, then one row per step, each number in its shortest exact form
// ("nan", "inf" and "-inf" spelt so), written through a buffer of its own in large pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "run_recorder.h"
#include "step_time.h"

namespace tarvik::sim {

struct CsvLayout {
  // Adds a "time" column after "step": each step's time, in seconds.
  std::optional<StepTime> stepTime;
  // The first value columns, recorded for another recorder (the plot draws the inputs without
  // --with-inputs), that the CSV leaves out.
  std::size_t leftOut = 0;
};

class CsvRecorder final : public RunRecorder {
 public:
  explicit CsvRecorder(std::ostream& out, CsvLayout layout = {});

  void begin(std::span<const std::string> columns) override;
  void row(std::int64_t step, std::span<const double> values) override;
  void flush() override;

 private:
  void writeIfFull();

  std::ostream& out_;
  CsvLayout layout_;
  std::string buffer_;
};

}  // namespace tarvik::sim
