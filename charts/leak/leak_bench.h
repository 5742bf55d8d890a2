// Test fixture for the leak-detection block: the library loaded with its own host and observer,
// one block with the five parameters set, steps from the four inputs, and what the block showed
// (active leaf states, local data through the test points, echo lines, warnings).
#pragma once

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "simulator/coverage_observer.h"
#include "simulator/loaded_library.h"
#include "simulator/sim_block.h"

namespace tarvik::leak::testing {

inline constexpr const char* kLeakModel = "tarvik_complet_IHM";

// The worked run's tuning: a = 0.5, b = 0.
struct Tuning {
  double debitMaxi = 1000, debitMini = 100, debitRupture = 2000, volumeMaxi = 500, volumeMini = 50;
};

struct Inputs {
  double debit = 0, debitPrecedent = 0, temps = 0, rearmement = 0;
};

inline const char* const kLeaves[] = {
    "Chart/Tarvik.detectionDebit.DebitInstable",    "Chart/Tarvik.detectionDebit.DebitNul",
    "Chart/Tarvik.detectionDebit.DebitStable",      "Chart/Tarvik.detectionFuite.FuiteDetectee",
    "Chart/Tarvik.detectionFuite.ModeDetection",    "Chart/Tarvik.detectionFuite.ModeRepos",
    "Chart/Tarvik.rearmementBras.BrasFerme",        "Chart/Tarvik.rearmementBras.BrasOuvert",
    "Chart/Tarvik.rearmementBras.RearmementEnCours"};

struct LeakBench {
  explicit LeakBench(const Tuning& tuning = {})
      : library(std::string(TARVIK_BLOCK_LIBRARY_DIR) + "/tarvik_complet_IHM_sfun.so", console),
        block(library, kLeakModel, 1, 1.0, "tarvik_complet_IHM/Chart") {
    library.host().attachObserver(&observer);
    tune(tuning);
  }

  void tune(const Tuning& t) {
    // Dialog order: debitMaxi, debitMini, debitRupture, volumeMaxi, volumeMini.
    const double values[] = {t.debitMaxi, t.debitMini, t.debitRupture, t.volumeMaxi, t.volumeMini};
    for (std::size_t i = 0; i < 5; ++i) block.setDialogParameter(i, chart::Array::doubleScalar(values[i]));
  }

  // Up to just before the first step.
  LeakBench& ready() {
    block.bringUp();
    return *this;
  }

  void step(const Inputs& in) {
    block.setInput(0, in.debit);
    block.setInput(1, in.debitPrecedent);
    block.setInput(2, in.temps);
    block.setInput(3, in.rearmement);
    block.step();
  }

  // A steady flow `debit` (also the previous reading) for `count` steps, temps counting on from
  // `temps`; returns the next temps.
  double steady(double debit, int count, double temps, double rearmement = 0) {
    for (int i = 0; i < count; ++i) step({debit, debit, temps++, rearmement});
    return temps;
  }

  // The active leaf states, e.g. "DebitStable+ModeDetection+BrasFerme".
  std::string active() const {
    std::string names;
    for (const char* path : kLeaves) {
      if (block.testPoint(path) != 1) continue;
      const std::string leaf = std::string(path).substr(std::string(path).rfind('.') + 1);
      names += (names.empty() ? "" : "+") + leaf;
    }
    return names;
  }

  // A local datum (tempsInitial, a, b) read through its test point.
  double local(std::string_view name) {
    for (const auto& entry : library.host().testPoints(block.block())->entries) {
      if (entry.signalName == name && entry.dataType == "real_T") return *static_cast<const double*>(entry.address);
    }
    throw std::out_of_range("no local test point " + std::string(name));
  }

  double out(std::size_t port) const { return block.output(port); }

  std::string takeEcho() {
    std::string text = console.str();
    console.str({});
    return text;
  }

  std::ostringstream console;
  sim::CoverageObserver observer;
  sim::LoadedLibrary library;
  sim::SimBlock block;
};

// Output ports by name.
inline constexpr std::size_t kDebitDetecte = 1, kDebitStable = 2, kTempsFuite = 3, kSwitchOn = 4, kVolumeCourant = 5,
                             kDebitSortant = 6;

}  // namespace tarvik::leak::testing
