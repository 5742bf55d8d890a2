// The bus runs the same whether or not someone draws its lines: a waveform observer sees the
// edges, but the master's decisions, and where they fall against other events of the board at
// the same instant, must not depend on it.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "i2c_master.h"
#include "i2c_test_recorder.h"

namespace tarvik::board {
namespace {

using testing::BusRecorder;

class SwitchableSlave final : public I2cSlave {
 public:
  [[nodiscard]] std::uint8_t address() const override { return 0x48; }
  bool addressed(bool /*read*/) override { return !refusing; }
  bool written(std::uint8_t /*byte*/) override { return !refusing; }
  std::uint8_t read() override { return 0x5A; }
  void stopped() override {}
  bool refusing = false;
};

struct Bus {
  explicit Bus(bool wantsEdges) : recorder(clock, wantsEdges) {
    observers.attach(&recorder);
    master.attach(slave);
  }
  // Lets the operation under way finish.
  void settle() {
    while (master.busy() && clock.nextEventTime() != kNever) {
      clock.fireNext(kNever);
    }
  }

  Scheduler clock;
  ObserverHub observers;
  BusRecorder recorder;
  I2cMaster master{clock, observers};
  SwitchableSlave slave;
};

// What a run shows of the bus, steps with their times.
std::string history(const BusRecorder& recorder) {
  std::string text;
  for (const auto& [step, at] : recorder.steps) {
    text += BusRecorder::describe(step) + " @" + std::to_string(at) + "\n";
  }
  return text;
}

struct TieCase {
  const char* what;
  // Operations finished before the one the event lands in.
  std::function<void(I2cMaster&)> before;
  std::function<void(I2cMaster&)> operation;
  // From the operation's start to the instant of the other event.
  Nanoseconds landsAfter;
  std::function<void(Bus&)> event;
};

TEST(I2cMasterWatched, EventsAtTheInstantOfABusDecisionFallTheSameWayWithOrWithoutAWaveform) {
  constexpr Nanoseconds kAcknowledgeClock = 8 * I2cMaster::kBitTime;
  const std::vector<TieCase> cases = {
      {"the slave starts refusing as its address is answered", [](I2cMaster&) {},
       [](I2cMaster& m) { m.start(0x48, false); }, I2cMaster::kStartTime + kAcknowledgeClock,
       [](Bus& bus) { bus.slave.refusing = true; }},
      {"the slave starts refusing as a written byte is answered", [](I2cMaster& m) { m.start(0x48, false); },
       [](I2cMaster& m) { m.write(0xAC); }, kAcknowledgeClock, [](Bus& bus) { bus.slave.refusing = true; }},
      {"the clock is held low as a byte read ends", [](I2cMaster& m) { m.start(0x48, true); },
       [](I2cMaster& m) { m.read(false); }, I2cMaster::kByteTime, [](Bus& bus) { bus.master.setBusHeldLow(true); }},
      {"the clock is held low as a stop ends", [](I2cMaster& m) { m.start(0x48, false); },
       [](I2cMaster& m) { m.stop(); }, I2cMaster::kStopTime, [](Bus& bus) { bus.master.setBusHeldLow(true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> histories;
    for (const bool wantsEdges : {false, true}) {
      Bus bus(wantsEdges);
      c.before(bus.master);
      bus.settle();
      const Nanoseconds start = bus.clock.now();
      c.operation(bus.master);
      // Another part of the board sets up its event while the operation is under way, as a
      // scenario step or a model would.
      Nanoseconds landedAt = kNever;
      const auto other = bus.clock.addEvent("other", [&] {
        landedAt = bus.clock.now();
        c.event(bus);
      });
      const auto arm = bus.clock.addEvent("arm", [&] { bus.clock.schedule(other, start + c.landsAfter); });
      bus.clock.schedule(arm, start + c.landsAfter / 2);
      // A held clock is let go well after the operation would have ended.
      bus.clock.advanceTo(start + c.landsAfter + 20 * I2cMaster::kBitTime);
      bus.master.setBusHeldLow(false);
      bus.settle();
      ASSERT_EQ(landedAt, start + c.landsAfter) << "the event must land on the bus decision";
      EXPECT_EQ(bus.recorder.edges.empty(), !wantsEdges);
      histories.push_back(history(bus.recorder));
    }
    EXPECT_EQ(histories[1], histories[0]) << "with a waveform drawn (left) and without (right)";
  }
}

}  // namespace
}  // namespace tarvik::board
