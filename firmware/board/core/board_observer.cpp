// Fan-out of model notifications.
#include "board_observer.h"

#include <algorithm>

namespace tarvik::board {

void ObserverHub::attach(BoardObserver* observer) {
  observers_.push_back(observer);
  wantsWireEdges_ = wantsWireEdges_ || observer->wantsWireEdges();
  wantsComponentCalls_ = wantsComponentCalls_ || observer->wantsComponentCalls();
}

void ObserverHub::detach(BoardObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
  wantsWireEdges_ =
      std::any_of(observers_.begin(), observers_.end(), [](const BoardObserver* o) { return o->wantsWireEdges(); });
  wantsComponentCalls_ = std::any_of(observers_.begin(), observers_.end(),
                                     [](const BoardObserver* o) { return o->wantsComponentCalls(); });
}

void ObserverHub::wireChanged(Wire wire, bool level, Nanoseconds at) {
  for (auto* o : observers_) o->wireChanged(wire, level, at);
}
void ObserverHub::lcdChanged(Nanoseconds at) {
  for (auto* o : observers_) o->lcdChanged(at);
}
void ObserverHub::uartSent(std::uint8_t byte, Nanoseconds at) {
  for (auto* o : observers_) o->uartSent(byte, at);
}
void ObserverHub::uartReceived(std::uint8_t byte, RxOutcome outcome, Nanoseconds at) {
  for (auto* o : observers_) o->uartReceived(byte, outcome, at);
}
void ObserverHub::i2cStep(const I2cStep& step, Nanoseconds at) {
  for (auto* o : observers_) o->i2cStep(step, at);
}
void ObserverHub::note(std::string_view what, Nanoseconds at) {
  for (auto* o : observers_) o->note(what, at);
}

void ObserverHub::interruptRequest(IrqLine line, IrqRequest what, std::optional<IrqLine> running, Nanoseconds at) {
  for (auto* o : observers_) o->interruptRequest(line, what, running, at);
}

void ObserverHub::interruptHandler(IrqLine line, bool running, Nanoseconds at) {
  for (auto* o : observers_) o->interruptHandler(line, running, at);
}

void ObserverHub::conversionDone(IrqLine line, int count, Nanoseconds at) {
  for (auto* o : observers_) o->conversionDone(line, count, at);
}

void ObserverHub::lcdBus(const LcdStrobe& strobe) {
  for (auto* o : observers_) o->lcdBus(strobe);
}

void ObserverHub::componentCalled(std::string_view call, Nanoseconds at) {
  for (auto* o : observers_) o->componentCalled(call, at);
}

void ObserverHub::componentReturned(std::string_view result, Nanoseconds at) {
  for (auto* o : observers_) o->componentReturned(result, at);
}

void ObserverHub::functionChanged(std::string_view function, bool entered, Nanoseconds at) {
  for (auto* o : observers_) o->functionChanged(function, entered, at);
}

void ObserverHub::stoodStill(Nanoseconds at) {
  for (auto* o : observers_) o->stoodStill(at);
}

}  // namespace tarvik::board
