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
#include <optional>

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

// The chart's own transition numbers, as coverage reports them.
enum Transition : int {
  kFermeeToOuverture = 0,
  kOuvertureToOuverte = 1,
  kOuverteToFermeture = 2,
  kFermetureToFermee = 3,
  kDefaultFermeture = 4,
  kDefaultChart = 5,
  kAttenteToDeclenchementO = 6,
  kDefaultOuverture = 7,
  kAttenteToDeclenchementF = 8,
};

// Codes of the chart's active-child byte and of the two superstates' bytes.
enum TopCode : std::uint8_t { kCodeOuverture = 1, kCodeFermeture = 2, kCodeVanneFermee = 3, kCodeVanneOuverte = 4 };
// Values of isOuverture_ and isFermeture_; 0 means the superstate's substates are not entered.
enum SubCode : std::uint8_t { kCodeAttente = 1, kCodeDeclenchement = 2 };

// Each input's Datum number equals its input port, which is why Movement.endSwitch is passed
// straight to input().
enum Datum : int { kBP = 0, kFinCourseBas = 1, kFinCourseHaut = 2, kCommandeVentouse = 3, kMoteur = 4 };
// Outputs are addressed from 1, as block.output(1) and block.output(2) read them.
constexpr int kCommandeVentousePort = 1;
constexpr int kMoteurPort = 2;

// An output an action writes, with the datum the observer is told of.
struct OutputWrite {
  int port;
  int datum;
  double value;
};

// moteur -1 is written in three places: on the chart's entry into vanneFermee, on DeclenchementO's
// exit, and on vanneFermee's entry when closing ends.
constexpr OutputWrite kStopMoteur{kMoteurPort, kMoteur, -1.0};

// One of the valve's two movements, the chart's mirrored halves. A movement starts from a resting
// state on [BP == 0] into its superstate's AttenteConfirmation, triggers on [BP == 1], and ends
// in the other resting state when its limit switch reads 1, from either substate.
struct Movement {
  int rest;  // the resting state it starts from
  Transition start;
  TopCode code;  // the chart's active-child code while it runs
  int superstate;
  Transition byDefault;  // into AttenteConfirmation
  int attente;
  Transition confirmation;
  int declenchement;
  // declenchementEntry is written when the confirmation transition enters the declenchement
  // substate. declenchementExit is written only when the end transition leaves that substate.
  OutputWrite declenchementEntry;
  OutputWrite declenchementExit;
  Transition end;
  int endSwitch;  // the input port of the limit switch that ends it
  TopCode endCode;
  int endState;
  // Only the closing movement sets this; vanneOuverte has no entry action, so ending an opening
  // writes nothing after declenchementExit.
  std::optional<OutputWrite> endStateEntry = std::nullopt;
};

// Opening starts from vanneFermee. DeclenchementF drives commandeVentouse to -1 on entry and back
// to 1 on exit, and finCourseBas ends the movement in vanneOuverte.
constexpr Movement kOuvertureMovement{.rest = kVanneFermee,
                                      .start = kFermeeToOuverture,
                                      .code = kCodeOuverture,
                                      .superstate = kOuverture,
                                      .byDefault = kDefaultOuverture,
                                      .attente = kOuvertureAttente,
                                      .confirmation = kAttenteToDeclenchementF,
                                      .declenchement = kDeclenchementF,
                                      .declenchementEntry = {kCommandeVentousePort, kCommandeVentouse, -1.0},
                                      .declenchementExit = {kCommandeVentousePort, kCommandeVentouse, 1.0},
                                      .end = kOuvertureToOuverte,
                                      .endSwitch = kFinCourseBas,
                                      .endCode = kCodeVanneOuverte,
                                      .endState = kVanneOuverte};

// Closing mirrors opening on moteur. Because both DeclenchementO's exit and vanneFermee's entry
// write -1, ending from DeclenchementO echoes moteur -1 twice.
constexpr Movement kFermetureMovement{.rest = kVanneOuverte,
                                      .start = kOuverteToFermeture,
                                      .code = kCodeFermeture,
                                      .superstate = kFermeture,
                                      .byDefault = kDefaultFermeture,
                                      .attente = kFermetureAttente,
                                      .confirmation = kAttenteToDeclenchementO,
                                      .declenchement = kDeclenchementO,
                                      .declenchementEntry = {kMoteurPort, kMoteur, 1.0},
                                      .declenchementExit = kStopMoteur,
                                      .end = kFermetureToFermee,
                                      .endSwitch = kFinCourseHaut,
                                      .endCode = kCodeVanneFermee,
                                      .endState = kVanneFermee,
                                      .endStateEntry = kStopMoteur};

class SequencingChart final : public ChartBlock {
 public:
  using ChartBlock::ChartBlock;

 protected:
  // All four bytes are zeroed, so the next step re-enters vanneFermee with neither superstate
  // holding a substate.
  void clearActivity() override {
    isActive_ = 0;
    isChart_ = 0;
    isOuverture_ = 0;
    isFermeture_ = 0;
  }

  void step() override {
    // The first step only enters vanneFermee and writes moteur -1; it returns before any input is
    // read, so BP and both switches are ignored.
    if (isActive_ == 0) {
      notify(Notification::EntryBegin, ObjectKind::Chart, 0);
      isActive_ = 1;
      notify(Notification::TransitionTaken, ObjectKind::Transition, kDefaultChart);
      isChart_ = kCodeVanneFermee;
      activate(kVanneFermee);
      write(kStopMoteur);
      notify(Notification::EntryEnd, ObjectKind::Chart, 0);
      return;
    }
    notify(Notification::DuringBegin, ObjectKind::Chart, 0);
    decision(-1, isChart_);
    // A resting state receives the movement it starts, together with that movement's substate
    // byte, so that duringRest can set it to AttenteConfirmation.
    switch (isChart_) {
      case kCodeOuverture: duringMovement(kOuvertureMovement, isOuverture_); break;
      case kCodeFermeture: duringMovement(kFermetureMovement, isFermeture_); break;
      case kCodeVanneFermee: duringRest(kOuvertureMovement, isOuverture_); break;
      case kCodeVanneOuverte: duringRest(kFermetureMovement, isFermeture_); break;
      // A top-level code outside 1 to 4 is cleared to 0, and from then on no case matches while
      // the chart stays active. The substate bytes are left as they were.
      default: isChart_ = 0; break;
    }
    notify(Notification::DuringEnd, ObjectKind::Chart, 0);
  }

  // Each flag is read from its own byte. A substate can therefore show active without its
  // superstate, for example when is_Ouverture is 1 but isChart_ has been cleared.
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

  // Only the value 1 shows the chart active, while step() treats any nonzero isActive_ as entered.
  bool chartShownActive() const override { return isActive_ == 1; }

  // The entry order must match chart.savedState in sequencingChartDefinition. Every entry past 4
  // returns isFermeture_.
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
  // Every output write goes through writeEchoedOutput, so each assignment produces one echo such
  // as "moteur =\n-1\n".
  void write(const OutputWrite& action) { writeEchoedOutput(action.port, action.datum, action.value); }

  // The superstate's end transition is tested before the substates. It needs the limit switch at
  // exactly 1.0, so 0.5 or NaN never ends a movement.
  void duringMovement(const Movement& movement, std::uint8_t& substate) {
    notify(Notification::StateDuringBegin, ObjectKind::State, movement.superstate);
    if (guard(movement.end, input(movement.endSwitch) == 1.0)) {
      notify(Notification::TransitionTaken, ObjectKind::Transition, movement.end);
      // The movement may end from either substate. Only declenchement has an exit action, so
      // ending from AttenteConfirmation with BP 1 and finCourseBas 1 writes no commandeVentouse.
      switch (substate) {
        case kCodeAttente: deactivate(movement.attente); break;
        case kCodeDeclenchement:
          deactivate(movement.declenchement);
          write(movement.declenchementExit);
          break;
        default: break;
      }
      // Cleared so that the superstate's substate flags go off and the next start of this movement
      // begins from AttenteConfirmation.
      substate = 0;
      deactivate(movement.superstate);
      isChart_ = movement.endCode;
      activate(movement.endState);
      if (movement.endStateEntry) write(*movement.endStateEntry);
      // Returning here skips the substates, so at most one transition is taken per step.
      return;
    }
    decision(movement.superstate, substate);
    switch (substate) {
      case kCodeAttente:
        notify(Notification::StateDuringBegin, ObjectKind::State, movement.attente);
        // Needs BP at exactly 1.0; the BP at 0 that started the movement does not satisfy it in
        // the same step.
        if (guard(movement.confirmation, input(kBP) == 1.0)) {
          notify(Notification::TransitionTaken, ObjectKind::Transition, movement.confirmation);
          deactivate(movement.attente);
          substate = kCodeDeclenchement;
          activate(movement.declenchement);
          write(movement.declenchementEntry);
        }
        break;
      // Declenchement has no transition of its own; only the superstate's end transition leaves
      // it.
      case kCodeDeclenchement: notify(Notification::StateDuringBegin, ObjectKind::State, movement.declenchement); break;
      // An unknown substate code is cleared. The superstate then has no active substate, and only
      // its end transition can still fire.
      default: substate = 0; break;
    }
  }

  // A resting state: the movement it starts, and that movement's substate byte.
  void duringRest(const Movement& movement, std::uint8_t& substate) {
    // BP at exactly 0 starts the movement. The superstate and its default transition into
    // AttenteConfirmation are both entered in this step, and no output is written.
    notify(Notification::StateDuringBegin, ObjectKind::State, movement.rest);
    if (guard(movement.start, input(kBP) == 0.0)) {
      notify(Notification::TransitionTaken, ObjectKind::Transition, movement.start);
      deactivate(movement.rest);
      isChart_ = movement.code;
      activate(movement.superstate);
      notify(Notification::TransitionTaken, ObjectKind::Transition, movement.byDefault);
      substate = kCodeAttente;
      activate(movement.attente);
    }
  }

  // These byte names are also the saved-state names, with <model> standing for the model string.
  std::uint8_t isActive_ = 0;     // is_active_c1_<model>
  std::uint8_t isChart_ = 0;      // is_c1_<model>
  std::uint8_t isOuverture_ = 0;  // is_Ouverture
  std::uint8_t isFermeture_ = 0;  // is_fermeture
};

// Uses the definition registered as chart 1. Because of the nothrow new, an allocation failure
// gives nullptr instead of throwing.
ChartBlock* createSequencingChart(Block& block, BlockLibrary& library) {
  const ChartDefinition* definition = library.chart(1);
  return new (std::nothrow) SequencingChart(block, library, *definition);
}

// Substates carry their superstate's number as parent and a dotted path such as
// "Ouverture.DeclenchementF"; top-level states carry -1.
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
  // Numbered as Transition, with labels matching the guards in duringRest and duringMovement.
  // Default transitions have source -1, and the two inner ones list their superstate in the third
  // field.
  d.transitions = {
      {kFermeeToOuverture, kVanneFermee, -1, kOuverture, "[BP == 0]", 1, 8},
      {kOuvertureToOuverte, kOuverture, -1, kVanneOuverte, "[finCourseBas == 1]", 1, 18},
      {kOuverteToFermeture, kVanneOuverte, -1, kFermeture, "[BP == 0]", 1, 8},
      {kFermetureToFermee, kFermeture, -1, kVanneFermee, "[finCourseHaut == 1]", 1, 19},
      {kDefaultFermeture, -1, kFermeture, kFermetureAttente, "", 0, 0},
      {kDefaultChart, -1, -1, kVanneFermee, "", 0, 0},
      {kAttenteToDeclenchementO, kFermetureAttente, -1, kDeclenchementO, "[BP == 1]", 1, 8},
      {kDefaultOuverture, -1, kOuverture, kOuvertureAttente, "", 0, 0},
      {kAttenteToDeclenchementF, kOuvertureAttente, -1, kDeclenchementF, "[BP == 1]", 1, 8},
  };
  // The input ports 0 to 2 equal the Datum numbers, and the outputs use ports 1 and 2.
  d.data = {
      {kBP, "BP", DataScope::Input, SignalType::Double, 0, -1, nullptr},
      {kFinCourseBas, "finCourseBas", DataScope::Input, SignalType::Double, 1, -1, nullptr},
      {kFinCourseHaut, "finCourseHaut", DataScope::Input, SignalType::Double, 2, -1, nullptr},
      {kCommandeVentouse, "commandeVentouse", DataScope::Output, SignalType::Double, kCommandeVentousePort, -1,
       nullptr},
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
  // Index i is entry i of savedValue and restoreValue. Only the top-level bytes include the model
  // in their names, as the saved-state info shows.
  chart.savedState = {
      {{1, 62, "commandeVentouse"}, ArrayClass::Double},    {{1, 63, "moteur"}, ArrayClass::Double},
      {{8, 0, "is_active_c1_" + model}, ArrayClass::UInt8}, {{9, 0, "is_c1_" + model}, ArrayClass::UInt8},
      {{9, 13, "is_Ouverture"}, ArrayClass::UInt8},         {{9, 17, "is_fermeture"}, ArrayClass::UInt8},
  };
  std::vector<DescriptorEntry> entries;
  for (const auto& entry : chart.savedState) entries.push_back(entry.descriptor);
  chart.descriptorChunks = encodeDescriptor(entries);
  chart.description = describe(model);
  for (const auto& state : chart.description.states) {
    // One uint8_T test point per state in State order, such as
    // "Chart/Ouverture.AttenteConfirmation".
    chart.testPoints.push_back({"Chart/" + state.path, state.name, "uint8_T", state.number});
  }
  chart.create = createSequencingChart;
  return chart;
}

// A fixed constant, not computed from either chart definition.
Checksum valveLibraryChecksum() { return {2871514405u, 1350386563u, 3694712071u, 917235790u}; }

}  // namespace tarvik::valve
