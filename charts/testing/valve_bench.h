// Test fixture for chart blocks: a valve library loaded with its own host and observer, blocks
// built on it, and the echo lines the host printed.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "simulator/coverage_observer.h"
#include "simulator/loaded_library.h"
#include "simulator/sim_block.h"

namespace tarvik::testing {

inline constexpr const char* kModel2 = "tarvik_RearmementDeclenchement2";
inline constexpr const char* kModel = "tarvik_RearmementDeclenchement";

inline std::string libraryPath(std::string_view model) {
  return std::string(TARVIK_BLOCK_LIBRARY_DIR) + "/" + std::string(model) + "_sfun.so";
}

struct ValveBench {
  explicit ValveBench(std::string modelName = kModel2)
      : model(std::move(modelName)), library(libraryPath(this->model), console) {
    library.host().attachObserver(&observer);
  }

  sim::SimBlock& addBlock(int chart) {
    const double handle = static_cast<double>(blocks.size() + 1);
    blocks.push_back(
        std::make_unique<sim::SimBlock>(library, model, chart, handle, model + "/Chart" + std::to_string(chart)));
    return *blocks.back();
  }

  // A block of `chart`, brought up to just before its first step.
  sim::SimBlock& readyBlock(int chart) {
    sim::SimBlock& block = addBlock(chart);
    block.bringUp();
    return block;
  }

  // The echo lines printed since the last call.
  std::string takeEcho() {
    std::string text = console.str();
    console.str({});
    return text;
  }

  std::string model;
  std::ostringstream console;
  sim::CoverageObserver observer;
  sim::LoadedLibrary library;
  std::vector<std::unique_ptr<sim::SimBlock>> blocks;
};

}  // namespace tarvik::testing
