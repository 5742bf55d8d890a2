// A value change dump of the board's twelve one-bit lines, of its interrupts and of the LCD's
// bus, for waveform viewers and protocol decoders (sigrok's uart and i2c decoders read it as it
// is).
//
// Timescale 1 ns, one `wire` variable per line in scope `board`, named as in wires.h, then two
// per interrupt line: NAME_pending, high while its request waits, and the handler's name, high
// while the handler runs (interrupt_controller.h names them); then each converter's last result,
// bit by bit from the most significant, NAME_result[9] to NAME_result[0], changing at each
// conversion's end: a bus split into its bits, which sigrok reads (it reads no vectors) and
// GTKWave gathers back into one; last the LCD's bus, lcd_rs, lcd_rw, lcd_e and lcd_d4 to lcd_d7,
// all low until the first strobe, the data lines holding their last level between strobes. The
// header holds no date or host detail, so the same run always gives the same bytes. Levels
// reported for time 0 go into $dumpvars; after that, only real changes are written, in time order.
//
// Models announce serial and I2C edges ahead of time (a byte's bits when it starts) and the LCD's
// strobes after them (once E has fallen), so changes are held in a min-heap and written once no
// earlier change can come: every announcement lies at most kAnnounceAhead after the current time,
// every strobe at most LcdStrobe::kLongest before it.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <queue>
#include <string>
#include <vector>

#include "core/board_observer.h"

namespace tarvik::board {

class VcdWriter final : public BoardObserver {
 public:
  using Levels = std::array<bool, kWireCount>;
  // The converters whose results the dump holds, each in this many one-bit signals.
  static constexpr std::size_t kConverterCount = 2;
  static constexpr std::size_t kConverterBits = 10;
  // How far ahead of the current time a model may announce an edge.
  static constexpr Nanoseconds kAnnounceAhead = 50 * kMillisecond;
  // Changes are written once they lie more than this behind the latest instant reported: the
  // current time may be up to kAnnounceAhead before that instant, and a strobe may still come
  // from LcdStrobe::kLongest before the current time.
  static constexpr Nanoseconds kHeldBack = kAnnounceAhead + LcdStrobe::kLongest;
  // RS, R/W, E and DB4 to DB7.
  static constexpr std::size_t kLcdLineCount = 7;

  // The board at rest: serial and I2C lines idle high, push-buttons released (high), the contact
  // SW1 closed (high), the sensor select Pin_7 and every output low.
  [[nodiscard]] static Levels restLevels();

  explicit VcdWriter(std::ostream& out, const Levels& initial = restLevels());
  // Throws std::runtime_error naming the file if it cannot be created.
  explicit VcdWriter(const std::filesystem::path& path, const Levels& initial = restLevels());
  // Writes what is still held if finish() was not called.
  ~VcdWriter() override;
  VcdWriter(const VcdWriter&) = delete;
  VcdWriter& operator=(const VcdWriter&) = delete;

  [[nodiscard]] bool wantsWireEdges() const override { return true; }
  // Throws std::logic_error if the change falls before a time already written: a model broke
  // the announcement rule above.
  void wireChanged(Wire wire, bool level, Nanoseconds at) override;
  void interruptRequest(IrqLine line, IrqRequest what, std::optional<IrqLine> running, Nanoseconds at) override;
  void interruptHandler(IrqLine line, bool running, Nanoseconds at) override;
  void conversionDone(IrqLine line, int count, Nanoseconds at) override;
  // Throws std::logic_error, as wireChanged does, for a strobe older than the rule above allows.
  void lcdBus(const LcdStrobe& strobe) override;

  // Writes every held change and a last timestamp at `end`, so viewers show the run's full
  // length. Throws std::runtime_error if the output could not be written.
  void finish(Nanoseconds end);

 private:
  // The wires, then each interrupt line's request and handler, then the two converters' results,
  // bit by bit, then the LCD's bus.
  static constexpr std::size_t kSignalCount =
      kWireCount + 2 * kIrqLineCount + kConverterCount * kConverterBits + kLcdLineCount;
  // Each is named in the dump by one letter (vcd_writer.cpp).
  static_assert(kSignalCount <= 2 * 26);
  using SignalLevels = std::array<bool, kSignalCount>;

  struct Change {
    Nanoseconds at;
    std::uint64_t order;  // keeps same-time changes in the order they were reported
    std::size_t signal;
    bool level;
    bool operator>(const Change& other) const { return at != other.at ? at > other.at : order > other.order; }
  };

  [[nodiscard]] static SignalLevels startingLevels(const Levels& wires);
  void writeHeader();
  void writeInitialDump();
  // Writes every change at or before `horizon`.
  void flushUpTo(Nanoseconds horizon);
  void writeTimestamp(Nanoseconds at);
  // Holds a change of signal `signal` (its name for the error if it comes too late).
  void hold(std::size_t signal, bool level, Nanoseconds at);
  // A signal's level as the dump writes it, with its identifier.
  void writeLevel(std::size_t signal, bool level);

  std::unique_ptr<std::ofstream> file_;
  std::ostream& out_;
  std::string outputName_;
  std::priority_queue<Change, std::vector<Change>, std::greater<>> held_;
  std::uint64_t nextOrder_ = 0;
  Nanoseconds latestAnnounced_ = 0;
  SignalLevels written_;
  bool initialDumpWritten_ = false;
  Nanoseconds lastTimestamp_ = -1;
  bool finished_ = false;
};

}  // namespace tarvik::board
