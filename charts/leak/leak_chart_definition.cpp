// What the leak-detection block library knows of its chart before any block exists: ports and
// their types, parameters, initial outputs, the saved state's descriptor (its entries are the
// chart's own list), the 16 test points, and the chart's picture for the observer.
#include <string>

#include "leak_chart.h"
#include "leak_numbering.h"

namespace tarvik::leak {

using namespace tarvik::chart;

namespace {

// Builds a guarded transition: a source state and no superstate (-1). The last field is the offset
// of the first ']' in the label, which closes the bracketed guard. For "[debit > 12]" it is 11,
// and any braced action text follows it.
TransitionDescription guarded(int number, int source, int destination, std::string label) {
  const int end = static_cast<int>(label.find(']'));
  return {number, source, -1, destination, std::move(label), 1, end};
}

// Builds a default transition: no source state (-1), entered from the superstate it belongs to,
// with an empty label and both label fields at 0.
TransitionDescription byDefault(int number, int superstate, int destination) {
  return {number, -1, superstate, destination, "", 0, 0};
}

// Assembles the observer's picture of chart 1: the state tree, the transitions with their label
// text, and every datum with its scope, type and port or dialog slot.
ChartDescription describe() {
  ChartDescription d;
  d.model = kModel;
  d.chartNumber = 1;
  // Path prefixes of the three regions. A substate's path is its region's path plus its own name,
  // as in "Tarvik.detectionDebit.DebitNul".
  const std::string debit = "Tarvik.detectionDebit";
  const std::string fuite = "Tarvik.detectionFuite";
  const std::string bras = "Tarvik.rearmementBras";
  // Each row gives the state's number, name, path, parent number (-1 for the root) and a flag. The
  // flag is true only for the three direct children of Tarvik. The tests expect one leaf of each
  // of those three to be active together, as in "DebitNul+ModeRepos+BrasFerme".
  d.states = {
      {kTarvik, "Tarvik", "Tarvik", -1, false},
      {kDetectionDebit, "detectionDebit", debit, kTarvik, true},
      {kDebitInstable, "DebitInstable", debit + ".DebitInstable", kDetectionDebit, false},
      {kDebitNul, "DebitNul", debit + ".DebitNul", kDetectionDebit, false},
      {kDebitStable, "DebitStable", debit + ".DebitStable", kDetectionDebit, false},
      {kDetectionFuite, "detectionFuite", fuite, kTarvik, true},
      {kFuiteDetectee, "FuiteDetectee", fuite + ".FuiteDetectee", kDetectionFuite, false},
      {kModeDetection, "ModeDetection", fuite + ".ModeDetection", kDetectionFuite, false},
      {kModeRepos, "ModeRepos", fuite + ".ModeRepos", kDetectionFuite, false},
      {kRearmementBras, "rearmementBras", bras, kTarvik, true},
      {kBrasFerme, "BrasFerme", bras + ".BrasFerme", kRearmementBras, false},
      {kBrasOuvert, "BrasOuvert", bras + ".BrasOuvert", kRearmementBras, false},
      {kRearmementEnCours, "RearmementEnCours", bras + ".RearmementEnCours", kRearmementBras, false},
  };
  // The stability guards use a 1% band around debitPrecedent: with 100, the flow is stable from 99
  // to 101, bounds included. The leaving guard is the strict negation of the entering one. The
  // leak guard has three alternatives: the line a*debit + b, volumeMaxi and debitRupture.
  d.transitions = {
      guarded(kStableToInstable, kDebitStable, kDebitInstable,
              "[debit > debitPrecedent*1.01 || debitPrecedent*0.99 > debit]{debitStable = 0;}"),
      guarded(kNulToInstable, kDebitNul, kDebitInstable, "[debit > 12]"),
      guarded(kInstableToNul, kDebitInstable, kDebitNul, "[debit <= 12]"),
      byDefault(kDefaultDebit, kDetectionDebit, kDebitNul),
      guarded(kInstableToStable, kDebitInstable, kDebitStable,
              "[debitPrecedent*1.01 >= debit && debit >= debitPrecedent*0.99]{debitStable = 1;}"),
      guarded(kDetectionToFuite, kModeDetection, kFuiteDetectee,
              "[volumeCourant > a*debit + b || volumeCourant > volumeMaxi || debit > debitRupture]"),
      guarded(kDetectionToRepos, kModeDetection, kModeRepos, "[debitStable == 0]"),
      byDefault(kDefaultFuite, kDetectionFuite, kModeRepos),
      guarded(kReposToDetection, kModeRepos, kModeDetection, "[debitStable == 1]"),
      guarded(kFuiteToRepos, kFuiteDetectee, kModeRepos, "[switchOn == 1]"),
      byDefault(kDefaultBras, kRearmementBras, kBrasFerme),
      guarded(kFermeToOuvert, kBrasFerme, kBrasOuvert, "[switchOn == 0]"),
      guarded(kOuvertToRearmement, kBrasOuvert, kRearmementEnCours, "[rearmement == 0]"),
      guarded(kRearmementToFerme, kRearmementEnCours, kBrasFerme, "[rearmement == 1]"),
  };
  // Inputs and outputs carry the port they are wired to and no dialog slot (-1).
  const auto input = [](int number, const char* name, SignalType type, int port) {
    return DatumDescription{number, name, DataScope::Input, type, port, -1, nullptr};
  };
  const auto output = [](int number, const char* name, SignalType type, int port) {
    return DatumDescription{number, name, DataScope::Output, type, port, -1, nullptr};
  };
  // Parameters have no port and are all doubles; dialogIndex is their slot in the block's
  // parameter list.
  const auto parameter = [](int number, const char* name, int dialogIndex) {
    return DatumDescription{number, name, DataScope::Parameter, SignalType::Double, -1, dialogIndex, nullptr};
  };
  // Locals are doubles with neither a port nor a dialog slot.
  const auto local = [](int number, const char* name) {
    return DatumDescription{number, name, DataScope::Local, SignalType::Double, -1, -1, nullptr};
  };
  // Dialog slots run from 0 to 4 across the five parameters, with debitRupture at 2 although it is
  // listed last.
  d.data = {
      input(kDebit, "debit", SignalType::UInt16, in::kDebit),
      output(kDebitDetecte, "debitDetecte", SignalType::Boolean, out::kDebitDetecte),
      output(kDebitStableDatum, "debitStable", SignalType::Double, out::kDebitStable),
      input(kDebitPrecedent, "debitPrecedent", SignalType::UInt16, in::kDebitPrecedent),
      input(kTemps, "temps", SignalType::Double, in::kTemps),
      local(kTempsInitial, "tempsInitial"),
      input(kRearmement, "rearmement", SignalType::Double, in::kRearmement),
      output(kTempsFuite, "tempsFuite", SignalType::Double, out::kTempsFuite),
      output(kSwitchOn, "switchOn", SignalType::Double, out::kSwitchOn),
      parameter(kDebitMaxi, "debitMaxi", 0),
      parameter(kDebitMini, "debitMini", 1),
      parameter(kVolumeMaxi, "volumeMaxi", 3),
      parameter(kVolumeMini, "volumeMini", 4),
      local(kA, "a"),
      local(kB, "b"),
      output(kVolumeCourant, "volumeCourant", SignalType::UInt16, out::kVolumeCourant),
      output(kDebitSortant, "debitSortant", SignalType::UInt16, out::kDebitSortant),
      parameter(kDebitRupture, "debitRupture", 2),
  };
  return d;
}

}  // namespace

ChartDefinition leakChartDefinition() {
  ChartDefinition chart;
  chart.number = 1;
  // The 1 after "c" matches the chart number set just above.
  chart.methodDispatcherName = std::string("c1_") + kModel + "_method_dispatcher";
  chart.checksum = {3016520317u, 1455207921u, 2690432514u, 804412793u};
  chart.portChecksum = {1732891056u, 3961227645u, 229471188u, 2530619377u};
  // These repeat the types given to the input and output entries in describe(): debit and
  // debitPrecedent are 16-bit, temps and rearmement are doubles. Only debitDetecte is Boolean, and
  // the two volumes are 16-bit.
  chart.inputTypes = {SignalType::UInt16, SignalType::UInt16, SignalType::Double, SignalType::Double};
  chart.outputTypes = {SignalType::Boolean, SignalType::Double, SignalType::Double,
                       SignalType::Double,  SignalType::UInt16, SignalType::UInt16};
  // debitDetecte false, debitStable 0, tempsFuite 0, switchOn 1 (the arm starts closed), volumes 0.
  chart.initialOutputs = {0.0, 0.0, 0.0, 1.0, 0.0, 0.0};
  // Five doubles, one for each parameter entry in describe().
  chart.parameterTypes.assign(5, SignalType::Double);
  chart.savedState = leakSavedState();
  // The descriptor is encoded from the same list that is stored as savedState, so its entry order
  // is the order in which instances save and restore.
  std::vector<DescriptorEntry> entries;
  for (const auto& entry : chart.savedState) entries.push_back(entry.descriptor);
  chart.descriptorChunks = encodeDescriptor(entries);
  chart.description = describe();
  // First the three locals, as real_T test points with no state number. Then one uint8_T test
  // point per state, carrying its number: 3 + 13 = 16.
  for (const char* local : {"tempsInitial", "a", "b"}) {
    chart.testPoints.push_back({std::string("Chart/") + local, local, "real_T", -1});
  }
  for (const auto& state : chart.description.states) {
    chart.testPoints.push_back({"Chart/" + state.path, state.name, "uint8_T", state.number});
  }
  // Blocks of this chart are allocated through createLeakChart.
  chart.create = createLeakChart;
  return chart;
}

// A fixed constant, separate from the chart's own checksum.
Checksum leakLibraryChecksum() { return {1270359484u, 3378015926u, 2175300619u, 4129863050u}; }

}  // namespace tarvik::leak
