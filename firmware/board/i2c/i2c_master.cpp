// The I2C master's operations laid out as line changes and played on the board clock.
#include "i2c_master.h"

#include <algorithm>
#include <stdexcept>

namespace tarvik::board {

I2cMaster::I2cMaster(Scheduler& scheduler, BoardObserver& observer)
    : scheduler_(scheduler),
      observer_(observer),
      event_(scheduler.addEvent("i2c bus", [this] { fire(); })),
      lineWatch_(scheduler.addWatch("i2c lines", [this] { showLines(); })) {}

void I2cMaster::attach(I2cSlave& slave) { slaves_.push_back(&slave); }

void I2cMaster::start(std::uint8_t address, bool read) {
  if (ownsBus_) {
    throw std::logic_error("i2c master: start while a transfer is open");
  }
  begin(Operation::Start, static_cast<std::uint8_t>((address & 0x7Fu) << 1 | (read ? 1u : 0u)), false);
}

void I2cMaster::restart(std::uint8_t address, bool read) {
  begin(Operation::Restart, static_cast<std::uint8_t>((address & 0x7Fu) << 1 | (read ? 1u : 0u)), false);
}

void I2cMaster::write(std::uint8_t byte) { begin(Operation::Write, byte, false); }

void I2cMaster::read(bool acknowledge) { begin(Operation::Read, 0, acknowledge); }

void I2cMaster::stop() { begin(Operation::Stop, 0, false); }

void I2cMaster::begin(Operation operation, std::uint8_t value, bool flag) {
  if (busy()) {
    throw std::logic_error("i2c master: an operation is already on the bus");
  }
  if (operation != Operation::Start && !ownsBus_) {
    throw std::logic_error("i2c master: bus operation with no transfer open");
  }
  operation_ = operation;
  value_ = value;
  masterAcknowledges_ = flag;
  actions_.clear();
  nextAction_ = 0;
  const Nanoseconds now = scheduler_.now();

  Nanoseconds end = 0;
  switch (operation) {
    case Operation::Start: {
      ownsBus_ = true;
      const Nanoseconds at = std::max(now, busFreeAt_);
      layStartCondition(at);
      end = layByte(at + kStartTime, value_, true, false);
      break;
    }
    case Operation::Restart:
      selected_ = nullptr;
      layRestartCondition(now);
      end = layByte(now + kRestartTime, value_, true, false);
      break;
    case Operation::Write: end = layByte(now, value_, true, false); break;
    case Operation::Read:
      // The slave puts its first bit on the line as soon as the clock is low, so it gives the
      // byte now; with no slave driving SDA the pull-up reads as ones.
      value_ = selected_ != nullptr && selectedForRead_ ? selected_->read() : 0xFF;
      end = layByte(now, value_, false, masterAcknowledges_);
      break;
    case Operation::Stop:
      layStopCondition(now);
      end = now + kStopTime;
      break;
    case Operation::None: break;
  }
  lay(end, BusAction::Kind::Complete);
  // Played in time order; actions at the same instant keep the order they were laid in.
  std::stable_sort(actions_.begin(), actions_.end(),
                   [](const BusAction& a, const BusAction& b) { return a.at < b.at; });

  if (heldLow_) {
    stalledSince_ = now;
  } else {
    scheduleNext();
  }
}

void I2cMaster::layStartCondition(Nanoseconds at) {
  // SDA falls while SCL is high, then SCL falls after the start hold time.
  lay(at, BusAction::Kind::Sda, false);
  lay(at + kStartTime, BusAction::Kind::Scl, false);
}

void I2cMaster::layRestartCondition(Nanoseconds at) {
  // From SCL low: release SDA, raise SCL, then a start condition.
  lay(at + kQuarterBit, BusAction::Kind::Sda, true);
  lay(at + kHalfBit, BusAction::Kind::Scl, true);
  lay(at + kBitTime, BusAction::Kind::Sda, false);
  lay(at + kRestartTime, BusAction::Kind::Scl, false);
}

Nanoseconds I2cMaster::layByte(Nanoseconds at, std::uint8_t byte, bool slaveAcknowledges, bool masterAcknowledges) {
  for (int bit = 0; bit < 8; ++bit) {
    const Nanoseconds clock = at + bit * kBitTime;
    lay(clock + kQuarterBit, BusAction::Kind::Sda, ((byte >> (7 - bit)) & 1u) != 0);
    lay(clock + kHalfBit, BusAction::Kind::Scl, true);
    lay(clock + kBitTime, BusAction::Kind::Scl, false);
  }
  const Nanoseconds ninth = at + 8 * kBitTime;
  if (slaveAcknowledges) {
    // The receiving slave has the whole byte once the eighth clock falls, and answers then.
    lay(ninth, BusAction::Kind::SlaveDecides);
    lay(ninth + kQuarterBit, BusAction::Kind::SdaAcknowledge);
  } else {
    lay(ninth + kQuarterBit, BusAction::Kind::Sda, !masterAcknowledges);
  }
  lay(ninth + kHalfBit, BusAction::Kind::Scl, true);
  lay(ninth + kBitTime, BusAction::Kind::Scl, false);
  return ninth + kBitTime;
}

void I2cMaster::layStopCondition(Nanoseconds at) {
  // SDA low while SCL is low, SCL up, then SDA rises while SCL is high.
  lay(at + kQuarterBit, BusAction::Kind::Sda, false);
  lay(at + kHalfBit, BusAction::Kind::Scl, true);
  lay(at + kStopTime, BusAction::Kind::Sda, true);
}

void I2cMaster::lay(Nanoseconds at, BusAction::Kind kind, bool level) { actions_.push_back({at, kind, level}); }

void I2cMaster::scheduleNext() {
  // Only the steps that matter to the transfer are events, two per byte, whoever watches: line
  // changes are applied with the next of them, or shown by a watch as the clock passes them.
  for (std::size_t i = nextAction_; i < actions_.size(); ++i) {
    if (!actions_[i].movesLinesOnly()) {
      scheduler_.schedule(event_, actions_[i].at);
      break;
    }
  }
  watchLines();
}

void I2cMaster::watchLines() {
  if (nextAction_ < actions_.size() && actions_[nextAction_].movesLinesOnly() && observer_.wantsWireEdges()) {
    scheduler_.watch(lineWatch_, actions_[nextAction_].at);
  }
}

void I2cMaster::showLines() {
  catchUpLines(scheduler_.now());
  watchLines();
}

void I2cMaster::catchUpLines(Nanoseconds upTo) {
  // A step that matters is the event's to apply; the lines wait behind it.
  while (nextAction_ < actions_.size() && actions_[nextAction_].movesLinesOnly() && actions_[nextAction_].at <= upTo) {
    const BusAction action = actions_[nextAction_++];
    apply(action);
  }
}

void I2cMaster::fire() {
  const Nanoseconds now = scheduler_.now();
  while (busy() && nextAction_ < actions_.size() && actions_[nextAction_].at <= now) {
    const BusAction action = actions_[nextAction_++];
    apply(action);
  }
  if (busy()) {
    scheduleNext();
  }
}

void I2cMaster::apply(const BusAction& action) {
  switch (action.kind) {
    case BusAction::Kind::Scl: driveScl(action.level, action.at); break;
    case BusAction::Kind::Sda: driveSda(action.level, action.at); break;
    case BusAction::Kind::SdaAcknowledge: driveSda(!acknowledged_, action.at); break;
    case BusAction::Kind::SlaveDecides: slaveDecides(); break;
    case BusAction::Kind::Complete: complete(); break;
  }
}

void I2cMaster::slaveDecides() {
  if (operation_ == Operation::Write) {
    acknowledged_ = selected_ != nullptr && !selectedForRead_ && selected_->written(value_);
    return;
  }
  const auto address = static_cast<std::uint8_t>(value_ >> 1);
  const bool read = (value_ & 1u) != 0;
  acknowledged_ = false;
  selected_ = nullptr;
  for (I2cSlave* slave : slaves_) {
    if (slave->address() == address && slave->addressed(read)) {
      acknowledged_ = true;
      selected_ = slave;
      selectedForRead_ = read;
      break;
    }
  }
}

void I2cMaster::complete() {
  const Operation done = operation_;
  operation_ = Operation::None;
  actions_.clear();
  nextAction_ = 0;
  const Nanoseconds now = scheduler_.now();
  I2cStep step;
  switch (done) {
    case Operation::Start: step = {I2cStep::Kind::Start, value_, acknowledged_}; break;
    case Operation::Restart: step = {I2cStep::Kind::Restart, value_, acknowledged_}; break;
    case Operation::Write: step = {I2cStep::Kind::Write, value_, acknowledged_}; break;
    case Operation::Read:
      lastRead_ = value_;
      step = {I2cStep::Kind::Read, value_, masterAcknowledges_};
      break;
    case Operation::Stop:
      endTransfer();
      busFreeAt_ = now + kBusFreeTime;
      step = {I2cStep::Kind::Stop, 0, false};
      break;
    case Operation::None: return;
  }
  observer_.i2cStep(step, now);
}

void I2cMaster::endTransfer() {
  ownsBus_ = false;
  selected_ = nullptr;
  for (I2cSlave* slave : slaves_) {
    slave->stopped();
  }
}

void I2cMaster::abandon() {
  release();
  observer_.i2cStep({I2cStep::Kind::Timeout, 0, false}, scheduler_.now());
}

void I2cMaster::release() {
  if (!busy() && !ownsBus_) {
    return;
  }
  const Nanoseconds now = scheduler_.now();
  if (!heldLow_) {
    // What the lines did up to now happened; the rest of the operation never will. A held
    // clock stopped them where they were when it was held.
    catchUpLines(now);
  }
  scheduler_.cancel(event_);
  scheduler_.unwatch(lineWatch_);
  operation_ = Operation::None;
  actions_.clear();
  nextAction_ = 0;
  endTransfer();
  // Clock first, then data: the lines return to idle the way a stop condition does.
  driveScl(true, now);
  driveSda(true, now);
  busFreeAt_ = now + kBusFreeTime;
}

void I2cMaster::setBusHeldLow(bool held) {
  if (held == heldLow_) {
    return;
  }
  const Nanoseconds now = scheduler_.now();
  if (held && busy()) {
    // The lines stop where the master had brought them by now.
    catchUpLines(now);
    scheduler_.cancel(event_);
    scheduler_.unwatch(lineWatch_);
    stalledSince_ = now;
  }
  const bool before = sclLevel();
  heldLow_ = held;
  if (!held && busy()) {
    // Clock stretching: everything still to come moves back by the time the clock was held.
    const Nanoseconds held_for = now - stalledSince_;
    for (std::size_t i = nextAction_; i < actions_.size(); ++i) {
      actions_[i].at += held_for;
    }
    scheduleNext();
  }
  if (sclLevel() != before && observer_.wantsWireEdges()) {
    observer_.wireChanged(Wire::I2cScl, sclLevel(), now);
  }
  observer_.note(held ? "i2c bus held low: SCL stuck at 0" : "i2c bus released: SCL free", now);
}

void I2cMaster::driveScl(bool level, Nanoseconds at) {
  const bool before = sclLevel();
  sclDriven_ = level;
  if (sclLevel() != before && observer_.wantsWireEdges()) {
    observer_.wireChanged(Wire::I2cScl, sclLevel(), at);
  }
}

void I2cMaster::driveSda(bool level, Nanoseconds at) {
  if (sda_ == level) {
    return;
  }
  sda_ = level;
  if (observer_.wantsWireEdges()) {
    observer_.wireChanged(Wire::I2cSda, sda_, at);
  }
}

void I2cMaster::announceLines() const {
  if (!observer_.wantsWireEdges()) {
    return;
  }
  observer_.wireChanged(Wire::I2cScl, sclLevel(), scheduler_.now());
  observer_.wireChanged(Wire::I2cSda, sda_, scheduler_.now());
}

}  // namespace tarvik::board
