// The leak-detection chart's numbering, shared by its description and its step: observer numbers
// of states, transitions and data, block ports, and the codes its activity bytes hold.
#pragma once

#include <cstdint>

namespace tarvik::leak {

inline constexpr const char* kModel = "tarvik_complet_IHM";

// Observer state numbers, also the order of the state test points.
enum State : int {
  kTarvik = 0,
  kDetectionDebit = 1,
  kDebitInstable = 2,
  kDebitNul = 3,
  kDebitStable = 4,
  kDetectionFuite = 5,
  kFuiteDetectee = 6,
  kModeDetection = 7,
  kModeRepos = 8,
  kRearmementBras = 9,
  kBrasFerme = 10,
  kBrasOuvert = 11,
  kRearmementEnCours = 12,
};
inline constexpr int kStateCount = 13;

// The chart's own transition numbers.
enum Transition : int {
  kStableToInstable = 0,
  kNulToInstable = 1,
  kInstableToNul = 2,
  kDefaultDebit = 3,
  kInstableToStable = 4,
  kDetectionToFuite = 5,
  kDetectionToRepos = 6,
  kDefaultFuite = 7,
  kReposToDetection = 8,
  kFuiteToRepos = 9,
  kDefaultBras = 10,
  kFermeToOuvert = 11,
  kOuvertToRearmement = 12,
  kRearmementToFerme = 13,
};
inline constexpr int kTransitionCount = 14;

enum Datum : int {
  kDebit = 0,
  kDebitDetecte = 1,
  kDebitStableDatum = 2,
  kDebitPrecedent = 3,
  kTemps = 4,
  kTempsInitial = 5,
  kRearmement = 6,
  kTempsFuite = 7,
  kSwitchOn = 8,
  kDebitMaxi = 9,
  kDebitMini = 10,
  kVolumeMaxi = 11,
  kVolumeMini = 12,
  kA = 13,
  kB = 14,
  kVolumeCourant = 15,
  kDebitSortant = 16,
  kDebitRupture = 17,
};

namespace in {
inline constexpr int kDebit = 0;
inline constexpr int kDebitPrecedent = 1;
inline constexpr int kTemps = 2;
inline constexpr int kRearmement = 3;
}  // namespace in

namespace out {
inline constexpr int kDebitDetecte = 1;
inline constexpr int kDebitStable = 2;
inline constexpr int kTempsFuite = 3;
inline constexpr int kSwitchOn = 4;
inline constexpr int kVolumeCourant = 5;
inline constexpr int kDebitSortant = 6;
}  // namespace out

// Children of each sub-chart are coded in the alphabetical order of their names; 0 is none.
enum DebitCode : std::uint8_t { kCodeDebitInstable = 1, kCodeDebitNul = 2, kCodeDebitStable = 3 };
enum FuiteCode : std::uint8_t { kCodeFuiteDetectee = 1, kCodeModeDetection = 2, kCodeModeRepos = 3 };
enum BrasCode : std::uint8_t { kCodeBrasFerme = 1, kCodeBrasOuvert = 2, kCodeRearmementEnCours = 3 };
inline constexpr std::uint8_t kCodeTarvik = 1;

}  // namespace tarvik::leak
