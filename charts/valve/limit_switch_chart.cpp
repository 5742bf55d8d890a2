// Chart 2 of the valve libraries: turns the valve's angle into its two limit-switch signals.
//
//   FinCourseHaut --[angle < 0]--> Intermediaire --[angle <= -90]--> FinCourseBas
//        ^                          |   ^                                |
//        +------[angle >= 0]--------+   +-----------[angle > -90]--------+
//
// Leaving an end needs a strict comparison, reaching one an inclusive one, so an angle sitting
// exactly on an end keeps that end. A jump from one end to the other goes through Intermediaire.
#include <new>

#include "hosting/chart_block.h"
#include "valve_charts.h"

namespace tarvik::valve {

using namespace tarvik::chart;

namespace {

// State numbers are what the observer, describe() and the test points use. isChart_ stores the
// different Code values below, so the two must never be mixed.
enum State : int { kFinCourseBas = 0, kFinCourseHaut = 1, kIntermediaire = 2 };
// Values of isChart_, offset by one from State: FinCourseBas is state 0 but code 1. That leaves 0
// in isChart_ to mean that no state is active, either before entry or after an unknown code was
// cleared.
enum Code : std::uint8_t { kCodeFinCourseBas = 1, kCodeFinCourseHaut = 2, kCodeIntermediaire = 3 };
// Datum numbers passed to input() and to writeEchoedOutput(), matching the numbers in describe()'s
// data list.
enum Datum : int { kAngle = 0, kCapteurFinCourseBas = 1, kCapteurFinCourseHaut = 2 };
// The chart's own transition numbers, as coverage reports them.
enum Transition : int {
  kHautToIntermediaire = 0,
  kBasToIntermediaire = 1,
  kIntermediaireToBas = 2,
  kIntermediaireToHaut = 3,
  // Taken only by the entry branch of step(), on the first step after isActive_ is 0.
  kDefaultChart = 4,
};
// Outputs are addressed from 1: block.output(1) is capteurFinCourseBas and block.output(2) is
// capteurFinCourseHaut.
constexpr int kCapteurFinCourseBasPort = 1;
constexpr int kCapteurFinCourseHautPort = 2;

class LimitSwitchChart final : public ChartBlock {
 public:
  using ChartBlock::ChartBlock;

 protected:
  // With isActive_ back at 0, the next step() takes the entry branch and lands in FinCourseHaut
  // whatever the angle.
  void clearActivity() override {
    isActive_ = 0;
    isChart_ = 0;
  }

  // The first step only enters the chart and returns without reading the angle. With -100 on every
  // step, the states run FinCourseHaut, then Intermediaire, then FinCourseBas, one move per step.
  void step() override {
    if (isActive_ == 0) {
      notify(Notification::EntryBegin, ObjectKind::Chart, 0);
      isActive_ = 1;
      notify(Notification::TransitionTaken, ObjectKind::Transition, kDefaultChart);
      isChart_ = kCodeFinCourseHaut;
      activate(kFinCourseHaut);
      // Only capteurFinCourseHaut is written on entry; capteurFinCourseBas keeps the 0.0 from
      // initialOutputs.
      writeEchoedOutput(kCapteurFinCourseHautPort, kCapteurFinCourseHaut, 1.0);
      notify(Notification::EntryEnd, ObjectKind::Chart, 0);
      return;
    }
    notify(Notification::DuringBegin, ObjectKind::Chart, 0);
    decision(-1, isChart_);
    // Read once, so every guard in this step sees the same value. A NaN angle fails every
    // comparison below, so such a step changes no state and writes no output.
    const double angle = input(kAngle);
    switch (isChart_) {
      case kCodeFinCourseBas:
        notify(Notification::StateDuringBegin, ObjectKind::State, kFinCourseBas);
        // Strict comparison: an angle of exactly -90 keeps FinCourseBas.
        if (guard(kBasToIntermediaire, angle > -90.0)) {
          notify(Notification::TransitionTaken, ObjectKind::Transition, kBasToIntermediaire);
          deactivate(kFinCourseBas);
          // Leaving an end clears its sensor between deactivate and activate, as an exit action.
          // Reaching an end sets the sensor after activate, as an entry action, and the echo lines
          // follow that order.
          writeEchoedOutput(kCapteurFinCourseBasPort, kCapteurFinCourseBas, 0.0);
          isChart_ = kCodeIntermediaire;
          activate(kIntermediaire);
        }
        break;
      case kCodeFinCourseHaut:
        notify(Notification::StateDuringBegin, ObjectKind::State, kFinCourseHaut);
        // Strict comparison: an angle of exactly 0 keeps FinCourseHaut.
        if (guard(kHautToIntermediaire, angle < 0.0)) {
          notify(Notification::TransitionTaken, ObjectKind::Transition, kHautToIntermediaire);
          deactivate(kFinCourseHaut);
          writeEchoedOutput(kCapteurFinCourseHautPort, kCapteurFinCourseHaut, 0.0);
          isChart_ = kCodeIntermediaire;
          activate(kIntermediaire);
        }
        break;
      case kCodeIntermediaire:
        notify(Notification::StateDuringBegin, ObjectKind::State, kIntermediaire);
        // The two guards can never both hold. Because of the else, the [angle >= 0] guard is only
        // evaluated when this one fails.
        if (guard(kIntermediaireToBas, angle <= -90.0)) {
          notify(Notification::TransitionTaken, ObjectKind::Transition, kIntermediaireToBas);
          deactivate(kIntermediaire);
          isChart_ = kCodeFinCourseBas;
          activate(kFinCourseBas);
          writeEchoedOutput(kCapteurFinCourseBasPort, kCapteurFinCourseBas, 1.0);
        } else if (guard(kIntermediaireToHaut, angle >= 0.0)) {
          notify(Notification::TransitionTaken, ObjectKind::Transition, kIntermediaireToHaut);
          deactivate(kIntermediaire);
          isChart_ = kCodeFinCourseHaut;
          activate(kFinCourseHaut);
          writeEchoedOutput(kCapteurFinCourseHautPort, kCapteurFinCourseHaut, 1.0);
        }
        break;
      // A code outside 1 to 3, for example a restored byte, is cleared to 0. With isActive_ still
      // nonzero, no case matches at later steps, so the chart then stays with no active state.
      default: isChart_ = 0; break;
    }
    notify(Notification::DuringEnd, ObjectKind::Chart, 0);
  }

  // Computed from isChart_ alone; any number outside the three states reads as inactive.
  bool stateShownActive(int state) const override {
    switch (state) {
      case kFinCourseBas: return isChart_ == kCodeFinCourseBas;
      case kFinCourseHaut: return isChart_ == kCodeFinCourseHaut;
      case kIntermediaire: return isChart_ == kCodeIntermediaire;
      default: return false;
    }
  }

  // Only the value 1 shows the chart active, while step() treats any nonzero isActive_ as already
  // entered.
  bool chartShownActive() const override { return isActive_ == 1; }

  // The entry order must match chart.savedState in limitSwitchChartDefinition: the two outputs,
  // then isActive_, then isChart_. Every entry past 2 returns isChart_.
  double savedValue(std::size_t entry) const override {
    switch (entry) {
      case 0: return output(kCapteurFinCourseBasPort);
      case 1: return output(kCapteurFinCourseHautPort);
      case 2: return isActive_;
      default: return isChart_;
    }
  }

  // Uses the same entry order as savedValue. Byte entries are truncated by the cast, and no range
  // is checked here, so an out-of-range code is only dealt with by step()'s default case.
  void restoreValue(std::size_t entry, double value) override {
    switch (entry) {
      case 0: setOutput(kCapteurFinCourseBasPort, value); break;
      case 1: setOutput(kCapteurFinCourseHautPort, value); break;
      case 2: isActive_ = static_cast<std::uint8_t>(value); break;
      default: isChart_ = static_cast<std::uint8_t>(value); break;
    }
  }

 private:
  // Becomes 1 on the first step and returns to 0 only through clearActivity or a restore.
  std::uint8_t isActive_ = 0;  // is_active_c2_<model>
  std::uint8_t isChart_ = 0;   // is_c2_<model>
};

// Uses the definition registered as chart 2. Because of the nothrow new, an allocation failure
// gives nullptr instead of throwing.
ChartBlock* createLimitSwitchChart(Block& block, BlockLibrary& library) {
  return new (std::nothrow) LimitSwitchChart(block, library, *library.chart(2));
}

// State numbers follow State, and each path equals the state's name, since none of the states is
// nested.
ChartDescription describe(const std::string& model) {
  ChartDescription d;
  d.model = model;
  d.chartNumber = 2;
  d.states = {
      {kFinCourseBas, "FinCourseBas", "FinCourseBas", -1, false},
      {kFinCourseHaut, "FinCourseHaut", "FinCourseHaut", -1, false},
      {kIntermediaire, "Intermediaire", "Intermediaire", -1, false},
  };
  // Numbered as Transition, with labels matching step()'s guards. The default transition's source
  // is -1.
  d.transitions = {
      {0, kFinCourseHaut, -1, kIntermediaire, "[angle < 0]", 1, 10},
      {1, kFinCourseBas, -1, kIntermediaire, "[angle > -90]", 1, 12},
      {2, kIntermediaire, -1, kFinCourseBas, "[angle <= -90]", 1, 13},
      {3, kIntermediaire, -1, kFinCourseHaut, "[angle >= 0]", 1, 11},
      {4, -1, -1, kFinCourseHaut, "", 0, 0},
  };
  // angle is read from input port 0, and the two sensors are written to output ports 1 and 2.
  d.data = {
      {kAngle, "angle", DataScope::Input, SignalType::Double, 0, -1, nullptr},
      {kCapteurFinCourseBas, "capteurFinCourseBas", DataScope::Output, SignalType::Double, kCapteurFinCourseBasPort, -1,
       nullptr},
      {kCapteurFinCourseHaut, "capteurFinCourseHaut", DataScope::Output, SignalType::Double, kCapteurFinCourseHautPort,
       -1, nullptr},
  };
  return d;
}

}  // namespace

// The saved-state entries, the encoded descriptor and the test points are all built from the same
// lists, so their names and orders agree with savedValue, restoreValue and describe().
ChartDefinition limitSwitchChartDefinition(const std::string& model) {
  ChartDefinition chart;
  chart.number = 2;
  chart.methodDispatcherName = "c2_" + model + "_method_dispatcher";
  // Fixed constants; they are not computed from the description below.
  chart.checksum = {3331790042u, 187346521u, 2716452839u, 1475309964u};
  chart.portChecksum = {995102347u, 2648203911u, 3870114652u, 421987350u};
  chart.inputTypes = {SignalType::Double};
  chart.outputTypes = {SignalType::Double, SignalType::Double};
  chart.initialOutputs = {0.0, 0.0};
  // Index i here is entry i of savedValue and restoreValue; reordering one without the other would
  // swap the values on a restore.
  chart.savedState = {
      {{1, 10, "capteurFinCourseBas"}, ArrayClass::Double},
      {{1, 11, "capteurFinCourseHaut"}, ArrayClass::Double},
      {{8, 0, "is_active_c2_" + model}, ArrayClass::UInt8},
      {{9, 0, "is_c2_" + model}, ArrayClass::UInt8},
  };
  std::vector<DescriptorEntry> entries;
  for (const auto& entry : chart.savedState) entries.push_back(entry.descriptor);
  // Encoded from the same descriptors as savedState, so the decoded info names the cells in the
  // same order.
  chart.descriptorChunks = encodeDescriptor(entries);
  chart.description = describe(model);
  for (const auto& state : chart.description.states) {
    // One uint8_T test point per state, in describe()'s state order, with a path such as
    // "Chart/FinCourseHaut".
    chart.testPoints.push_back({"Chart/" + state.path, state.name, "uint8_T", state.number});
  }
  chart.create = createLimitSwitchChart;
  return chart;
}

}  // namespace tarvik::valve
