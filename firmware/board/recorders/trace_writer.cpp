// The user-facing trace of a run.
#include "trace_writer.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "core/wires.h"
#include "trace_line.h"

namespace tarvik::board {

TraceWriter::TraceWriter(std::ostream& out, Scheduler& scheduler, LcdScreenSource lcd)
    : out_(out),
      scheduler_(scheduler),
      lcd_(std::move(lcd)),
      lines_(out),
      lcdSettleWatch_(scheduler.addWatch("trace: lcd settled",
                                         [this] {
                                           showSettledScreen();
                                           release();
                                         })),
      sent_(scheduler, "trace: serial sent quiet", linesOfKind("tx")),
      received_(scheduler, "trace: serial received quiet", linesOfKind("rx")),
      frameLines_(linesOfKind("frame")),
      sentStream_(
          scheduler,
          [this](std::uint8_t byte, Nanoseconds at) {
            frameLines_.endRun(at);
            sent_.add(byte, RxOutcome::Held, at);
          },
          [this](const frames::DecoderEvent& event, Nanoseconds at) { frameLines_.add(event, at); }),
      i2c_(linesOfKind("i2c")) {}

TraceWriter::~TraceWriter() { scheduler_.unwatch(lcdSettleWatch_); }

std::function<void(Nanoseconds, std::string)> TraceWriter::linesOfKind(std::string_view kind) {
  // Gatherers also end lines from their own clock watches, so each line is released there.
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
  if (!isPin(wire)) {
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
  scheduler_.watch(lcdSettleWatch_, std::max(scheduler_.now(), *lcdChangedAt_ + kLcdSettleTime));
  release();
}

void TraceWriter::showSettledScreen() {
  scheduler_.unwatch(lcdSettleWatch_);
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
  sentStream_.add(byte, at);
  if (sentStream_.pendingSince()) {
    // Set after the splitter's own silence watch, so at the same instant the held bytes
    // reach the line before it ends.
    sent_.keepOpen(at);
  }
  release();
}

void TraceWriter::uartReceived(std::uint8_t byte, RxOutcome outcome, Nanoseconds at) {
  frameLines_.endRun(at);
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

void TraceWriter::log(Nanoseconds at, std::string_view shown) {
  add(at, "log", shown);
  release();
}

void TraceWriter::step(Nanoseconds at, std::string_view step) {
  add(at, "step", step);
  release();
}

void TraceWriter::interruptRequest(IrqLine line, IrqRequest what, std::optional<IrqLine> running, Nanoseconds at) {
  if (!showInterrupts_) {
    return;
  }
  const std::string_view name = factsOf(line).name;
  switch (what) {
    case IrqRequest::Raised:
      add(at, "irq",
          running ? fmt::format("{} raised while {} runs: it waits", name, factsOf(*running).handler)
                  : fmt::format("{} raised", name));
      break;
    case IrqRequest::Cleared: add(at, "irq", fmt::format("{} cleared before it was taken", name)); break;
    // Taken: the handler's entry says it.
    case IrqRequest::Taken: return;
  }
  release();
}

void TraceWriter::interruptHandler(IrqLine line, bool running, Nanoseconds at) {
  if (!showInterrupts_) {
    return;
  }
  const IrqLineFacts& facts = factsOf(line);
  add(at, "irq", fmt::format("{} {} {}", facts.name, running ? "enter" : "return from", facts.handler));
  release();
}

void TraceWriter::componentCalled(std::string_view call, Nanoseconds at) {
  callsInProgress_.push_back({at, std::string(call)});
}

void TraceWriter::componentReturned(std::string_view result, Nanoseconds /*at*/) {
  if (callsInProgress_.empty()) {
    return;
  }
  CallInProgress returned = std::move(callsInProgress_.back());
  callsInProgress_.pop_back();
  if (!result.empty()) {
    returned.call.append(" = ").append(result);
  }
  add(returned.at, "call", returned.call);
  release();
}

void TraceWriter::functionChanged(std::string_view function, bool entered, Nanoseconds at) {
  if (!showFunctions_) {
    return;
  }
  add(at, "func", fmt::format("{} {}", entered ? "enter" : "return from", function));
  release();
}

void TraceWriter::release() {
  Nanoseconds horizon = scheduler_.now();
  if (!callsInProgress_.empty()) {
    // The outermost call was made first; its line waits for its result.
    horizon = std::min(horizon, callsInProgress_.front().at);
  }
  for (const auto& since : {lcdChangedAt_, sentStream_.pendingSince(), sent_.pendingSince(), received_.pendingSince(),
                            i2c_.pendingSince()}) {
    if (since) {
      horizon = std::min(horizon, *since);
    }
  }
  lines_.releaseUpTo(horizon);
}

void TraceWriter::finish(Nanoseconds end) {
  // Lines up to now may be out already; nothing settled here may be stamped before them.
  const Nanoseconds last = std::max(end, scheduler_.now());
  showSettledScreen();
  sentStream_.finish(last);
  sent_.flush();
  received_.flush();
  frameLines_.endRun(last);
  i2c_.flush();
  for (CallInProgress& cut : callsInProgress_) {
    add(cut.at, "call", cut.call.append(" (the run ended before it returned)"));
  }
  callsInProgress_.clear();
  lines_.releaseAll();
  out_.flush();
}

}  // namespace tarvik::board
