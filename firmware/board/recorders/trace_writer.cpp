// The user-facing trace of a run.
#include "trace_writer.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/pins.h"
#include "frames/event_description.h"
#include "trace_line.h"

namespace tarvik::board {

TraceWriter::TraceWriter(std::ostream& out, Scheduler& scheduler, LcdScreenSource lcd)
    : out_(out),
      scheduler_(scheduler),
      lcd_(std::move(lcd)),
      lines_(out),
      lcdSettleEvent_(scheduler.addEvent("trace: lcd settled", [this] {
        showSettledScreen();
        release();
      })),
      sent_(scheduler, "trace: serial sent quiet", linesOfKind("tx")),
      received_(scheduler, "trace: serial received quiet", linesOfKind("rx")),
      i2c_(linesOfKind("i2c")) {}

TraceWriter::~TraceWriter() { scheduler_.cancel(lcdSettleEvent_); }

std::function<void(Nanoseconds, std::string)> TraceWriter::linesOfKind(std::string_view kind) {
  // Gatherers also end lines from their own scheduler events, so each line is released there.
  return [this, kind](Nanoseconds at, const std::string& content) {
    add(at, kind, content);
    release();
  };
}

void TraceWriter::add(Nanoseconds at, std::string_view kind, std::string_view content) {
  lines_.add(at, formatTraceLine(at, kind, content));
}

void TraceWriter::wireChanged(Wire wire, bool level, Nanoseconds at) {
  // Serial and I2C lines are the waveform's business; their traffic is traced as bytes.
  if (!Pins::isInput(wire) && !Pins::isOutput(wire)) {
    return;
  }
  auto& known = pinLevels_[static_cast<std::size_t>(wire)];
  if (known == level) {
    return;
  }
  known = level;
  add(at, "pin", fmt::format("{} {}", wireName(wire), level ? 1 : 0));
  release();
}

void TraceWriter::lcdChanged(Nanoseconds at) {
  lcdChangedAt_ = std::max(lcdChangedAt_.value_or(at), at);
  scheduler_.schedule(lcdSettleEvent_, std::max(scheduler_.now(), *lcdChangedAt_ + kLcdSettleTime));
  release();
}

void TraceWriter::showSettledScreen() {
  scheduler_.cancel(lcdSettleEvent_);
  if (!lcdChangedAt_) {
    return;
  }
  const Nanoseconds changedAt = *std::exchange(lcdChangedAt_, std::nullopt);
  LcdScreen screen = lcd_();
  if (looksTheSame(screen, shownScreen_)) {
    return;
  }
  add(changedAt, "lcd", describe(screen));
  shownScreen_ = std::move(screen);
}

void TraceWriter::uartSent(std::uint8_t byte, Nanoseconds at) {
  sent_.add(byte, RxOutcome::Held, at);
  lastSentAt_ = at;
  frameDecoder_.feed(byte, frameEvents_);
  addFrameEvents(at);
  release();
}

void TraceWriter::addFrameEvents(Nanoseconds at) {
  for (const auto& event : frameEvents_) {
    add(at, "frame", frames::describe(event));
  }
  frameEvents_.clear();
}

void TraceWriter::uartReceived(std::uint8_t byte, RxOutcome outcome, Nanoseconds at) {
  received_.add(byte, outcome, at);
  release();
}

void TraceWriter::i2cStep(const I2cStep& step, Nanoseconds at) {
  i2c_.add(step, at);
  release();
}

void TraceWriter::note(std::string_view what, Nanoseconds at) {
  add(at, "note", what);
  release();
}

void TraceWriter::release() {
  Nanoseconds horizon = scheduler_.now();
  for (const auto& since : {lcdChangedAt_, sent_.pendingSince(), received_.pendingSince(), i2c_.pendingSince()}) {
    if (since) {
      horizon = std::min(horizon, *since);
    }
  }
  lines_.releaseUpTo(horizon);
}

void TraceWriter::finish(Nanoseconds /*end*/) {
  showSettledScreen();
  sent_.flush();
  received_.flush();
  frameDecoder_.finish(frameEvents_);
  addFrameEvents(lastSentAt_);
  i2c_.flush();
  lines_.releaseAll();
  out_.flush();
}

}  // namespace tarvik::board
