// Chart 1 of the valve libraries: sequences the valve between closed and open.
//
//   vanneFermee --[BP==0]--> Ouverture{ AttenteConfirmation --[BP==1]--> DeclenchementF }
//        ^                      |  [finCourseBas==1], from either substate
//        |                      v
//   fermeture{ AttenteConfirmation --[BP==1]--> DeclenchementO } <--[BP==0]-- vanneOuverte
//        |  [finCourseHaut==1], from either substate, back to vanneFermee
//
// A superstate's way out is tested before its substates' transitions, and at most one transition
// is taken per step.
#include <new>

#include "hosting/chart_block.h"
#include "valve_charts.h"

namespace tarvik::valve {

using namespace tarvik::chart;

namespace {

// Observer state numbers, also the order of the test-point flags.
enum State : int {
  kOuverture = 0,
  kOuvertureAttente = 1,
  kDeclenchementF = 2,
  kFermeture = 3,
  kFermetureAttente = 4,
  kDeclenchementO = 5,
  kVanneFermee = 6,
  kVanneOuverte = 7,
};

// Codes of the chart's active-child byte and of the two superstates' bytes.
enum TopCode : std::uint8_t { kCodeOuverture = 1, kCodeFermeture = 2, kCodeVanneFermee = 3, kCodeVanneOuverte = 4 };
enum SubCode : std::uint8_t { kCodeAttente = 1, kCodeDeclenchement = 2 };

enum Datum : int { kBP = 0, kFinCourseBas = 1, kFinCourseHaut = 2, kCommandeVentouse = 3, kMoteur = 4 };
constexpr int kCommandeVentousePort = 1;
constexpr int kMoteurPort = 2;

class SequencingChart final : public ChartBlock {
public:
  using ChartBlock::ChartBlock;

protected:
  void clearActivity() override {
    isActive_ = 0;
    isChart_ = 0;
    isOuverture_ = 0;
    isFermeture_ = 0;
  }

  void step() override {
    if (isActive_ == 0) {
      notify(Notification::EntryBegin, ObjectKind::Chart, 0);
      isActive_ = 1;
      notify(Notification::TransitionTaken, ObjectKind::Transition, 5);
      isChart_ = kCodeVanneFermee;
      activate(kVanneFermee);
      writeEchoedOutput(kMoteurPort, kMoteur, -1.0);
      notify(Notification::EntryEnd, ObjectKind::Chart, 0);
      return;
    }
    notify(Notification::DuringBegin, ObjectKind::Chart, 0);
    decision(-1, isChart_);
    switch (isChart_) {
      case kCodeOuverture: duringOuverture(); break;
      case kCodeFermeture: duringFermeture(); break;
      case kCodeVanneFermee: duringVanneFermee(); break;
      case kCodeVanneOuverte: duringVanneOuverte(); break;
      default: isChart_ = 0; break;
    }
    notify(Notification::DuringEnd, ObjectKind::Chart, 0);
  }

  bool stateShownActive(int state) const override {
    switch (state) {
      case kOuverture: return isChart_ == kCodeOuverture;
      case kOuvertureAttente: return isOuverture_ == kCodeAttente;
      case kDeclenchementF: return isOuverture_ == kCodeDeclenchement;
      case kFermeture: return isChart_ == kCodeFermeture;
      case kFermetureAttente: return isFermeture_ == kCodeAttente;
      case kDeclenchementO: return isFermeture_ == kCodeDeclenchement;
      case kVanneFermee: return isChart_ == kCodeVanneFermee;
      case kVanneOuverte: return isChart_ == kCodeVanneOuverte;
      default: return false;
    }
  }

  bool chartShownActive() const override { return isActive_ == 1; }

  double savedValue(std::size_t entry) const override {
    switch (entry) {
      case 0: return output(kCommandeVentousePort);
      case 1: return output(kMoteurPort);
      case 2: return isActive_;
      case 3: return isChart_;
      case 4: return isOuverture_;
      default: return isFermeture_;
    }
  }

  void restoreValue(std::size_t entry, double value) override {
    // Converted only for the byte entries, whose cells were checked as uint8 on the way in:
    // the other entries' doubles may lie beyond a byte, where the conversion is undefined.
    const auto byte = [value] { return static_cast<std::uint8_t>(value); };
    switch (entry) {
      case 0: setOutput(kCommandeVentousePort, value); break;
      case 1: setOutput(kMoteurPort, value); break;
      case 2: isActive_ = byte(); break;
      case 3: isChart_ = byte(); break;
      case 4: isOuverture_ = byte(); break;
      default: isFermeture_ = byte(); break;
    }
  }

private:
  void duringOuverture() {
    notify(Notification::StateDuringBegin, ObjectKind::State, kOuverture);
    if (guard(1, input(kFinCourseBas) == 1.0)) {
      notify(Notification::TransitionTaken, ObjectKind::Transition, 1);
      switch (isOuverture_) {
        case kCodeAttente: deactivate(kOuvertureAttente); break;
        case kCodeDeclenchement:
          deactivate(kDeclenchementF);
          writeEchoedOutput(kCommandeVentousePort, kCommandeVentouse, 1.0);
          break;
        default: break;
      }
      isOuverture_ = 0;
      deactivate(kOuverture);
      isChart_ = kCodeVanneOuverte;
      activate(kVanneOuverte);
      return;
    }
    decision(kOuverture, isOuverture_);
    switch (isOuverture_) {
      case kCodeAttente:
        notify(Notification::StateDuringBegin, ObjectKind::State, kOuvertureAttente);
        if (guard(8, input(kBP) == 1.0)) {
          notify(Notification::TransitionTaken, ObjectKind::Transition, 8);
          deactivate(kOuvertureAttente);
          isOuverture_ = kCodeDeclenchement;
          activate(kDeclenchementF);
          writeEchoedOutput(kCommandeVentousePort, kCommandeVentouse, -1.0);
        }
        break;
      case kCodeDeclenchement: notify(Notification::StateDuringBegin, ObjectKind::State, kDeclenchementF); break;
      default: isOuverture_ = 0; break;
    }
  }

  void duringFermeture() {
    notify(Notification::StateDuringBegin, ObjectKind::State, kFermeture);
    if (guard(3, input(kFinCourseHaut) == 1.0)) {
      notify(Notification::TransitionTaken, ObjectKind::Transition, 3);
      switch (isFermeture_) {
        case kCodeAttente: deactivate(kFermetureAttente); break;
        case kCodeDeclenchement:
          deactivate(kDeclenchementO);
          writeEchoedOutput(kMoteurPort, kMoteur, -1.0);
          break;
        default: break;
      }
      isFermeture_ = 0;
      deactivate(kFermeture);
      isChart_ = kCodeVanneFermee;
      activate(kVanneFermee);
      writeEchoedOutput(kMoteurPort, kMoteur, -1.0);
      return;
    }
    decision(kFermeture, isFermeture_);
    switch (isFermeture_) {
      case kCodeAttente:
        notify(Notification::StateDuringBegin, ObjectKind::State, kFermetureAttente);
        if (guard(6, input(kBP) == 1.0)) {
          notify(Notification::TransitionTaken, ObjectKind::Transition, 6);
          deactivate(kFermetureAttente);
          isFermeture_ = kCodeDeclenchement;
          activate(kDeclenchementO);
          writeEchoedOutput(kMoteurPort, kMoteur, 1.0);
        }
        break;
      case kCodeDeclenchement: notify(Notification::StateDuringBegin, ObjectKind::State, kDeclenchementO); break;
      default: isFermeture_ = 0; break;
    }
  }

  void duringVanneFermee() {
    notify(Notification::StateDuringBegin, ObjectKind::State, kVanneFermee);
    if (guard(0, input(kBP) == 0.0)) {
      notify(Notification::TransitionTaken, ObjectKind::Transition, 0);
      deactivate(kVanneFermee);
      isChart_ = kCodeOuverture;
      activate(kOuverture);
      notify(Notification::TransitionTaken, ObjectKind::Transition, 7);
      isOuverture_ = kCodeAttente;
      activate(kOuvertureAttente);
    }
  }

  void duringVanneOuverte() {
    notify(Notification::StateDuringBegin, ObjectKind::State, kVanneOuverte);
    if (guard(2, input(kBP) == 0.0)) {
      notify(Notification::TransitionTaken, ObjectKind::Transition, 2);
      deactivate(kVanneOuverte);
      isChart_ = kCodeFermeture;
      activate(kFermeture);
      notify(Notification::TransitionTaken, ObjectKind::Transition, 4);
      isFermeture_ = kCodeAttente;
      activate(kFermetureAttente);
    }
  }

  std::uint8_t isActive_ = 0;     // is_active_c1_<model>
  std::uint8_t isChart_ = 0;      // is_c1_<model>
  std::uint8_t isOuverture_ = 0;  // is_Ouverture
  std::uint8_t isFermeture_ = 0;  // is_fermeture
};

ChartBlock* createSequencingChart(Block& block, BlockLibrary& library) {
  const ChartDefinition* definition = library.chart(1);
  return new (std::nothrow) SequencingChart(block, library, *definition);
}

ChartDescription describe(const std::string& model) {
  ChartDescription d;
  d.model = model;
  d.chartNumber = 1;
  d.states = {
      {kOuverture, "Ouverture", "Ouverture", -1, false},
      {kOuvertureAttente, "AttenteConfirmation", "Ouverture.AttenteConfirmation", kOuverture, false},
      {kDeclenchementF, "DeclenchementF", "Ouverture.DeclenchementF", kOuverture, false},
      {kFermeture, "fermeture", "fermeture", -1, false},
      {kFermetureAttente, "AttenteConfirmation", "fermeture.AttenteConfirmation", kFermeture, false},
      {kDeclenchementO, "DeclenchementO", "fermeture.DeclenchementO", kFermeture, false},
      {kVanneFermee, "vanneFermee", "vanneFermee", -1, false},
      {kVanneOuverte, "vanneOuverte", "vanneOuverte", -1, false},
  };
  d.transitions = {
      {0, kVanneFermee, -1, kOuverture, "[BP == 0]", 1, 8},
      {1, kOuverture, -1, kVanneOuverte, "[finCourseBas == 1]", 1, 18},
      {2, kVanneOuverte, -1, kFermeture, "[BP == 0]", 1, 8},
      {3, kFermeture, -1, kVanneFermee, "[finCourseHaut == 1]", 1, 19},
      {4, -1, kFermeture, kFermetureAttente, "", 0, 0},
      {5, -1, -1, kVanneFermee, "", 0, 0},
      {6, kFermetureAttente, -1, kDeclenchementO, "[BP == 1]", 1, 8},
      {7, -1, kOuverture, kOuvertureAttente, "", 0, 0},
      {8, kOuvertureAttente, -1, kDeclenchementF, "[BP == 1]", 1, 8},
  };
  d.data = {
      {kBP, "BP", DataScope::Input, SignalType::Double, 0, -1, nullptr},
      {kFinCourseBas, "finCourseBas", DataScope::Input, SignalType::Double, 1, -1, nullptr},
      {kFinCourseHaut, "finCourseHaut", DataScope::Input, SignalType::Double, 2, -1, nullptr},
      {kCommandeVentouse, "commandeVentouse", DataScope::Output, SignalType::Double, kCommandeVentousePort, -1, nullptr},
      {kMoteur, "moteur", DataScope::Output, SignalType::Double, kMoteurPort, -1, nullptr},
  };
  return d;
}

}  // namespace

ChartDefinition sequencingChartDefinition(const std::string& model) {
  ChartDefinition chart;
  chart.number = 1;
  chart.methodDispatcherName = "c1_" + model + "_method_dispatcher";
  chart.checksum = {1163727061u, 2398045137u, 4051866217u, 611243908u};
  chart.portChecksum = {2209381754u, 3510937715u, 704911293u, 1887320146u};
  chart.inputTypes = {SignalType::Double, SignalType::Double, SignalType::Double};
  chart.outputTypes = {SignalType::Double, SignalType::Double};
  chart.initialOutputs = {0.0, 0.0};
  chart.savedState = {
      {{1, 62, "commandeVentouse"}, ArrayClass::Double},
      {{1, 63, "moteur"}, ArrayClass::Double},
      {{8, 0, "is_active_c1_" + model}, ArrayClass::UInt8},
      {{9, 0, "is_c1_" + model}, ArrayClass::UInt8},
      {{9, 13, "is_Ouverture"}, ArrayClass::UInt8},
      {{9, 17, "is_fermeture"}, ArrayClass::UInt8},
  };
  std::vector<DescriptorEntry> entries;
  for (const auto& entry : chart.savedState) entries.push_back(entry.descriptor);
  chart.descriptorChunks = encodeDescriptor(entries);
  chart.description = describe(model);
  for (const auto& state : chart.description.states) {
    chart.testPoints.push_back({"Chart/" + state.path, state.name, "uint8_T", state.number});
  }
  chart.create = createSequencingChart;
  return chart;
}

Checksum valveLibraryChecksum() { return {2871514405u, 1350386563u, 3694712071u, 917235790u}; }

}  // namespace tarvik::valve
