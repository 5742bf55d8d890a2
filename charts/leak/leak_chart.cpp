// The leak-detection chart: three parallel sub-charts under the top state Tarvik, run in this
// order at every step after the first.
//
//   detectionDebit:  DebitNul --[debit > 12]--> DebitInstable --[in band]{debitStable=1}--> DebitStable
//                    DebitNul <--[debit <= 12]-- DebitInstable <--[out of band]{debitStable=0}-- DebitStable
//   detectionFuite:  ModeRepos --[debitStable == 1]--> ModeDetection --[leak or break]--> FuiteDetectee
//                    ModeRepos <--[debitStable == 0]-- ModeDetection;  FuiteDetectee --[switchOn == 1]--> ModeRepos
//   rearmementBras:  BrasFerme --[switchOn == 0]--> BrasOuvert --[rearmement == 0]--> RearmementEnCours
//                    BrasFerme <--[rearmement == 1]-- RearmementEnCours
//
// A later sub-chart reads what an earlier one wrote in the same step: debitStable set by
// detectionDebit starts a window at once, and switchOn cleared by detectionFuite opens the arm at
// once. The leak test sees the volume of the previous step, since the during action that updates
// it runs only when no transition of ModeDetection is taken.
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "hosting/chart_block.h"
#include "hosting/chart_runtime.h"
#include "hosting/integer_conversion.h"
#include "leak_chart.h"
#include "leak_numbering.h"

namespace tarvik::leak {

using namespace tarvik::chart;

namespace {

constexpr double kNoFlowAtOrBelow = 12.0;
constexpr double kBandHigh = 1.01;
constexpr double kBandLow = 0.99;
constexpr double kSecondsPerHour = 3600.0;

struct ParameterSlot {
  int dialogIndex;
  const char* name;
};

// The order in which the parameters are read; a refused one stops the reading there.
constexpr ParameterSlot kReadingOrder[] = {
    {0, "debitMaxi"}, {1, "debitMini"}, {3, "volumeMaxi"}, {4, "volumeMini"}, {2, "debitRupture"}};

class LeakChart;

// Where a saved-state entry's value lives in an instance: an output port's signal, a local datum,
// or an activity byte.
struct OutputPort {
  int port;
};
using LocalSlot = double LeakChart::*;
using ByteSlot = std::uint8_t LeakChart::*;
using SavedPlace = std::variant<OutputPort, LocalSlot, ByteSlot>;

struct SavedDatum {
  SavedStateEntry entry;
  SavedPlace place;
};

// Descriptor types of the saved-state entries.
constexpr int kOutputEntry = 1;
constexpr int kLocalEntry = 3;
constexpr int kIsActiveEntry = 8;
constexpr int kActiveChildEntry = 9;

SavedDatum savedOutput(int srcId, const char* name, ArrayClass cellClass, int port) {
  return {{{kOutputEntry, srcId, name}, cellClass}, OutputPort{port}};
}

SavedDatum savedLocal(int srcId, const char* name, LocalSlot slot) {
  return {{{kLocalEntry, srcId, name}, ArrayClass::Double}, slot};
}

SavedDatum savedByte(int type, int srcId, std::string name, ByteSlot slot) {
  return {{{type, srcId, std::move(name)}, ArrayClass::UInt8}, slot};
}

class LeakChart final : public ChartBlock {
 public:
  using ChartBlock::ChartBlock;

  // The saved state in descriptor order: the one list that the descriptor, the saving and the
  // restoring are all read from.
  static const std::vector<SavedDatum>& savedState() {
    static const std::vector<SavedDatum> data = [] {
      const std::string model = kModel;
      return std::vector<SavedDatum>{
          savedOutput(24, "debitDetecte", ArrayClass::Logical, out::kDebitDetecte),
          savedOutput(155, "debitSortant", ArrayClass::UInt16, out::kDebitSortant),
          savedOutput(30, "debitStable", ArrayClass::Double, out::kDebitStable),
          savedOutput(31, "switchOn", ArrayClass::Double, out::kSwitchOn),
          savedOutput(102, "tempsFuite", ArrayClass::Double, out::kTempsFuite),
          savedOutput(153, "volumeCourant", ArrayClass::UInt16, out::kVolumeCourant),
          savedLocal(151, "a", &LeakChart::a_),
          savedLocal(152, "b", &LeakChart::b_),
          savedLocal(72, "tempsInitial", &LeakChart::tempsInitial_),
          savedByte(kIsActiveEntry, 0, "is_active_c1_" + model, &LeakChart::isActive_),
          savedByte(kIsActiveEntry, 33, "is_active_detectionDebit", &LeakChart::isActiveDebit_),
          savedByte(kIsActiveEntry, 45, "is_active_detectionFuite", &LeakChart::isActiveFuite_),
          savedByte(kIsActiveEntry, 80, "is_active_rearmementBras", &LeakChart::isActiveBras_),
          savedByte(kActiveChildEntry, 0, "is_c1_" + model, &LeakChart::isChart_),
          savedByte(kActiveChildEntry, 33, "is_detectionDebit", &LeakChart::isDebit_),
          savedByte(kActiveChildEntry, 45, "is_detectionFuite", &LeakChart::isFuite_),
          savedByte(kActiveChildEntry, 80, "is_rearmementBras", &LeakChart::isBras_),
      };
    }();
    return data;
  }

 protected:
  void loadParameters() override {
    for (const auto& slot : kReadingOrder) {
      setErrorPrefix(std::string("Chart Runtime Error (chart): Error evaluating data '") + slot.name +
                     "' in the parent workspace.\n");
      const auto& dialog = block().dialogParameters;
      const auto index = static_cast<std::size_t>(slot.dialogIndex);
      const Array::Ptr copy = index < dialog.size() && dialog[index] ? dialog[index]->duplicate() : nullptr;
      parameter(slot.dialogIndex) = importAsDouble(copy.get(), slot.name);
      setErrorPrefix("Chart Runtime Error (chart): ");
    }
  }

  void clearActivity() override {
    isActive_ = isChart_ = 0;
    isActiveDebit_ = isActiveFuite_ = isActiveBras_ = 0;
    isDebit_ = isFuite_ = isBras_ = 0;
    tempsInitial_ = a_ = b_ = 0.0;
  }

  void step() override {
    if (isActive_ == 0) {
      enterChart();
      return;
    }
    notify(Notification::DuringBegin, ObjectKind::Chart, 0);
    notify(Notification::StateDuringBegin, ObjectKind::State, kTarvik);
    detectionDebit();
    detectionFuite();
    rearmementBras();
    notify(Notification::DuringEnd, ObjectKind::Chart, 0);
  }

  bool stateShownActive(int state) const override {
    switch (state) {
      case kTarvik: return isChart_ == kCodeTarvik;
      case kDetectionDebit: return isActiveDebit_ == 1;
      case kDebitInstable: return isDebit_ == kCodeDebitInstable;
      case kDebitNul: return isDebit_ == kCodeDebitNul;
      case kDebitStable: return isDebit_ == kCodeDebitStable;
      case kDetectionFuite: return isActiveFuite_ == 1;
      case kFuiteDetectee: return isFuite_ == kCodeFuiteDetectee;
      case kModeDetection: return isFuite_ == kCodeModeDetection;
      case kModeRepos: return isFuite_ == kCodeModeRepos;
      case kRearmementBras: return isActiveBras_ == 1;
      case kBrasFerme: return isBras_ == kCodeBrasFerme;
      case kBrasOuvert: return isBras_ == kCodeBrasOuvert;
      case kRearmementEnCours: return isBras_ == kCodeRearmementEnCours;
      default: return false;
    }
  }

  bool chartShownActive() const override { return isActive_ == 1; }

  double savedValue(std::size_t entry) const override {
    const SavedPlace& place = savedState()[entry].place;
    if (const auto* port = std::get_if<OutputPort>(&place)) return output(port->port);
    if (const auto* local = std::get_if<LocalSlot>(&place)) return this->*(*local);
    return this->*std::get<ByteSlot>(place);
  }

  void restoreValue(std::size_t entry, double value) override {
    const SavedPlace& place = savedState()[entry].place;
    if (const auto* port = std::get_if<OutputPort>(&place)) {
      setOutput(port->port, value);
    } else if (const auto* local = std::get_if<LocalSlot>(&place)) {
      this->*(*local) = value;
    } else {
      // Converted only for the byte entries, whose cells were checked as uint8 on the way in:
      // the other entries' doubles may lie beyond a byte, where the conversion is undefined.
      this->*std::get<ByteSlot>(place) = static_cast<std::uint8_t>(value);
    }
  }

  const double* storage(int datum) const override {
    switch (datum) {
      case kTempsInitial: return &tempsInitial_;
      case kA: return &a_;
      case kB: return &b_;
      case kDebitMaxi: return &debitMaxi_;
      case kDebitMini: return &debitMini_;
      case kDebitRupture: return &debitRupture_;
      case kVolumeMaxi: return &volumeMaxi_;
      case kVolumeMini: return &volumeMini_;
      default: return nullptr;
    }
  }

 private:
  double& parameter(int dialogIndex) {
    switch (dialogIndex) {
      case 0: return debitMaxi_;
      case 1: return debitMini_;
      case 2: return debitRupture_;
      case 3: return volumeMaxi_;
      default: return volumeMini_;
    }
  }

  // The first step: Tarvik and the three sub-charts through their default transitions, outermost
  // first; no guard is tested and no during action runs.
  void enterChart() {
    notify(Notification::EntryBegin, ObjectKind::Chart, 0);
    isActive_ = 1;
    isChart_ = kCodeTarvik;
    activate(kTarvik);

    isActiveDebit_ = 1;
    activate(kDetectionDebit);
    notify(Notification::TransitionTaken, ObjectKind::Transition, kDefaultDebit);
    enter(isDebit_, kCodeDebitNul, kDebitNul);
    writeOutput(out::kDebitDetecte, kDebitDetecte, 0.0);

    isActiveFuite_ = 1;
    activate(kDetectionFuite);
    notify(Notification::TransitionTaken, ObjectKind::Transition, kDefaultFuite);
    enter(isFuite_, kCodeModeRepos, kModeRepos);

    isActiveBras_ = 1;
    activate(kRearmementBras);
    notify(Notification::TransitionTaken, ObjectKind::Transition, kDefaultBras);
    enterBrasFerme();
    notify(Notification::EntryEnd, ObjectKind::Chart, 0);
  }

  // Takes a transition within a sub-chart: the source is left, the destination's code stored and
  // its flag set. Entry actions follow at the call site.
  void take(int transition, int source, std::uint8_t& code, std::uint8_t destinationCode, int destination) {
    notify(Notification::TransitionTaken, ObjectKind::Transition, transition);
    deactivate(source);
    enter(code, destinationCode, destination);
  }

  void enter(std::uint8_t& code, std::uint8_t destinationCode, int destination) {
    code = destinationCode;
    activate(destination);
  }

  void enterBrasFerme() {
    enter(isBras_, kCodeBrasFerme, kBrasFerme);
    writeEchoedOutput(out::kSwitchOn, kSwitchOn, 1.0);
  }

  void passFlowOn() { writeOutput(out::kDebitSortant, kDebitSortant, input(in::kDebit)); }

  void detectionDebit() {
    decision(kDetectionDebit, isDebit_);
    const double debit = input(in::kDebit);
    switch (isDebit_) {
      case kCodeDebitInstable: {
        notify(Notification::StateDuringBegin, ObjectKind::State, kDebitInstable);
        if (guard(kInstableToNul, debit <= kNoFlowAtOrBelow)) {
          take(kInstableToNul, kDebitInstable, isDebit_, kCodeDebitNul, kDebitNul);
          writeOutput(out::kDebitDetecte, kDebitDetecte, 0.0);
          return;
        }
        const double precedent = input(in::kDebitPrecedent);
        if (guard(kInstableToStable, precedent * kBandHigh >= debit && debit >= precedent * kBandLow)) {
          writeOutput(out::kDebitStable, kDebitStableDatum, 1.0);
          take(kInstableToStable, kDebitInstable, isDebit_, kCodeDebitStable, kDebitStable);
          return;
        }
        passFlowOn();
        return;
      }
      case kCodeDebitNul:
        notify(Notification::StateDuringBegin, ObjectKind::State, kDebitNul);
        if (guard(kNulToInstable, debit > kNoFlowAtOrBelow)) {
          take(kNulToInstable, kDebitNul, isDebit_, kCodeDebitInstable, kDebitInstable);
          writeOutput(out::kDebitDetecte, kDebitDetecte, 1.0);
          return;
        }
        passFlowOn();
        return;
      case kCodeDebitStable: {
        notify(Notification::StateDuringBegin, ObjectKind::State, kDebitStable);
        const double precedent = input(in::kDebitPrecedent);
        if (guard(kStableToInstable, debit > precedent * kBandHigh || precedent * kBandLow > debit)) {
          writeOutput(out::kDebitStable, kDebitStableDatum, 0.0);
          take(kStableToInstable, kDebitStable, isDebit_, kCodeDebitInstable, kDebitInstable);
          writeOutput(out::kDebitDetecte, kDebitDetecte, 1.0);
          return;
        }
        passFlowOn();
        return;
      }
      default:
        // Only a restored saved state can hold another code: the sub-chart stops for good.
        isDebit_ = 0;
        return;
    }
  }

  bool leakOrBreak() const {
    const double volume = output(out::kVolumeCourant);
    const double debit = input(in::kDebit);
    const double limit = a_ * debit;
    return volume > limit + b_ || volume > volumeMaxi_ || debit > debitRupture_;
  }

  void startWindow() {
    writeOutput(out::kTempsFuite, kTempsFuite, 0.0);
    tempsInitial_ = input(in::kTemps);
    reportDatum(kTempsInitial, tempsInitial_);
    writeOutput(out::kVolumeCourant, kVolumeCourant, 0.0);
    // No check of the divisor: equal flows give an infinite or NaN slope, which no leak test passes.
    a_ = (volumeMaxi_ - volumeMini_) / (debitMaxi_ - debitMini_);
    reportDatum(kA, a_);
    b_ = volumeMaxi_ - a_ * debitMaxi_;
    reportDatum(kB, b_);
  }

  void measureWindow() {
    const double tempsFuite = input(in::kTemps) - tempsInitial_;
    writeOutput(out::kTempsFuite, kTempsFuite, tempsFuite);
    const double estimate = (input(in::kDebit) * tempsFuite) / kSecondsPerHour;
    const Uint16Conversion volume = toUint16(estimate);
    writeOutput(out::kVolumeCourant, kVolumeCourant, volume.value);
    if (volume.lossy) overflowDiagnostic(block(), "volumeCourant", "uint16", estimate, volume.value);
  }

  void detectionFuite() {
    decision(kDetectionFuite, isFuite_);
    switch (isFuite_) {
      case kCodeFuiteDetectee:
        notify(Notification::StateDuringBegin, ObjectKind::State, kFuiteDetectee);
        if (guard(kFuiteToRepos, output(out::kSwitchOn) == 1.0)) {
          take(kFuiteToRepos, kFuiteDetectee, isFuite_, kCodeModeRepos, kModeRepos);
        }
        return;
      case kCodeModeDetection:
        notify(Notification::StateDuringBegin, ObjectKind::State, kModeDetection);
        if (guard(kDetectionToFuite, leakOrBreak())) {
          take(kDetectionToFuite, kModeDetection, isFuite_, kCodeFuiteDetectee, kFuiteDetectee);
          writeOutput(out::kSwitchOn, kSwitchOn, 0.0);
          return;
        }
        if (guard(kDetectionToRepos, output(out::kDebitStable) == 0.0)) {
          take(kDetectionToRepos, kModeDetection, isFuite_, kCodeModeRepos, kModeRepos);
          return;
        }
        measureWindow();
        return;
      case kCodeModeRepos:
        notify(Notification::StateDuringBegin, ObjectKind::State, kModeRepos);
        if (guard(kReposToDetection, output(out::kDebitStable) == 1.0)) {
          take(kReposToDetection, kModeRepos, isFuite_, kCodeModeDetection, kModeDetection);
          startWindow();
        }
        return;
      default: isFuite_ = 0; return;
    }
  }

  void rearmementBras() {
    decision(kRearmementBras, isBras_);
    switch (isBras_) {
      case kCodeBrasFerme:
        notify(Notification::StateDuringBegin, ObjectKind::State, kBrasFerme);
        if (guard(kFermeToOuvert, output(out::kSwitchOn) == 0.0)) {
          take(kFermeToOuvert, kBrasFerme, isBras_, kCodeBrasOuvert, kBrasOuvert);
        }
        return;
      case kCodeBrasOuvert:
        notify(Notification::StateDuringBegin, ObjectKind::State, kBrasOuvert);
        if (guard(kOuvertToRearmement, input(in::kRearmement) == 0.0)) {
          take(kOuvertToRearmement, kBrasOuvert, isBras_, kCodeRearmementEnCours, kRearmementEnCours);
        }
        return;
      case kCodeRearmementEnCours:
        notify(Notification::StateDuringBegin, ObjectKind::State, kRearmementEnCours);
        if (guard(kRearmementToFerme, input(in::kRearmement) == 1.0)) {
          notify(Notification::TransitionTaken, ObjectKind::Transition, kRearmementToFerme);
          deactivate(kRearmementEnCours);
          enterBrasFerme();
        }
        return;
      default: isBras_ = 0; return;
    }
  }

  std::uint8_t isActive_ = 0;       // is_active_c1_tarvik_complet_IHM
  std::uint8_t isChart_ = 0;        // is_c1_tarvik_complet_IHM
  std::uint8_t isActiveDebit_ = 0;  // is_active_detectionDebit
  std::uint8_t isActiveFuite_ = 0;  // is_active_detectionFuite
  std::uint8_t isActiveBras_ = 0;   // is_active_rearmementBras
  std::uint8_t isDebit_ = 0;        // is_detectionDebit
  std::uint8_t isFuite_ = 0;        // is_detectionFuite
  std::uint8_t isBras_ = 0;         // is_rearmementBras

  double tempsInitial_ = 0.0;
  double a_ = 0.0;
  double b_ = 0.0;

  // As last read; a and b take them up only when a window starts.
  double debitMaxi_ = 0.0;
  double debitMini_ = 0.0;
  double debitRupture_ = 0.0;
  double volumeMaxi_ = 0.0;
  double volumeMini_ = 0.0;
};

}  // namespace

std::vector<SavedStateEntry> leakSavedState() {
  std::vector<SavedStateEntry> entries;
  for (const auto& datum : LeakChart::savedState()) entries.push_back(datum.entry);
  return entries;
}

ChartBlock* createLeakChart(Block& block, BlockLibrary& library) {
  const ChartDefinition* definition = library.chart(1);
  return new (std::nothrow) LeakChart(block, library, *definition);
}

}  // namespace tarvik::leak
