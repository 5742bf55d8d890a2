// The chart observer: how a chart reports its structure and each step to the host's debugger,
// animation and coverage tools. Every notification is optional for the chart: with no observer
// attached the chart only tests one pointer.
#pragma once

#include <string>
#include <vector>

#include "block.h"

namespace tarvik::chart {

enum class ObjectKind { Chart, State, Transition };

enum class Notification {
  GatewayEntered,
  EntryBegin,
  EntryEnd,
  DuringBegin,
  DuringEnd,
  StateDuringBegin,
  TransitionTested,
  TransitionTaken,
  ExitBegin,
  StateInactive,
  StateActive,
};

enum class DataScope { Input, Output, Local, Parameter };

struct DatumDescription {
  int number = 0;
  std::string name;
  DataScope scope = DataScope::Input;
  SignalType type = SignalType::Double;
  int port = -1;         // the block port of an input or output
  int dialogIndex = -1;  // the dialog parameter of a parameter
  // Where the datum's current value is read, in `type`: the block's own input or output signal,
  // or the chart instance's storage of a parameter or local. Valid until the block's terminate.
  const void* address = nullptr;
};

struct StateDescription {
  int number = 0;
  std::string name;
  std::string path;  // names from the top joined by dots
  int parent = -1;   // -1 for a top-level state
  bool parallel = false;
};

struct TransitionDescription {
  int number = 0;
  int source = -1;     // -1: a default transition
  int defaultOf = -1;  // for a default transition: its superstate, -1 for the chart's
  int destination = 0;
  std::string label;   // the guard text, empty when none
  int guardBegin = 0;  // extent of the guard within the label
  int guardEnd = 0;
};

struct ChartDescription {
  std::string model;
  int chartNumber = 0;
  std::vector<StateDescription> states;            // by observer number
  std::vector<TransitionDescription> transitions;  // by observer number
  std::vector<DatumDescription> data;              // by observer number
  int eventCount = 0;
};

struct ObserverTicket {
  int machine = -1;
  int chart = -1;
  int instance = -1;
};

class ChartObserver {
 public:
  virtual int registerMachine(std::string_view model, std::string_view target, int chartCount) = 0;
  virtual void machineEnded(int machine) = 0;
  virtual ObserverTicket registerChart(int machine, const ChartDescription& description, const Block& block) = 0;

  virtual void resetActiveStates(const ObserverTicket& ticket) = 0;
  virtual void notify(const ObserverTicket& ticket, Notification what, ObjectKind kind, int number, int event,
                      double time) = 0;
  // Returns the outcome unchanged; the chart branches on what it returns.
  virtual bool guard(const ObserverTicket& ticket, int transition, bool outcome, int event, double time) = 0;
  // Which child (its code, 0 for none) a state's or the chart's (state -1) decision chose.
  virtual void decision(const ObserverTicket& ticket, int state, int childCode) = 0;
  virtual void datum(const ObserverTicket& ticket, int number, double value) = 0;
  virtual void checkConfiguration(const ObserverTicket& ticket) = 0;

  virtual bool animationEnabled(const ObserverTicket& ticket) const = 0;
  virtual void setAnimation(const ObserverTicket& ticket, bool enabled) = 0;
  virtual void redraw(const ObserverTicket& ticket, bool chartActive, const std::vector<bool>& activeStates) = 0;

  // The "sf_debug_api" text commands; false when not handled.
  virtual bool debugCommand(int outputCount, Array::Ptr* outputs, int inputCount, const Array* const* inputs) = 0;

 protected:
  ~ChartObserver() = default;
};

}  // namespace tarvik::chart
