// What a library expects, as --describe tells it: for each chart block of a diagram, its ports
// with their types, its dialog parameters, its states and transitions and its saved-state cells,
// each named as the driver's options, columns and files name them. Everything comes from the
// library itself (its port descriptions, the picture each chart gives the observer when its block
// starts, the cells the block saves), with no block initialised and no step run.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "diagram.h"
#include "hosting/block.h"

namespace tarvik::sim {

struct DescribedPort {
  std::string name;      // the column of --in (an input) or of the output CSV (an output)
  std::size_t port = 0;  // from 1, in the block's order
  chart::SignalType type = chart::SignalType::Double;
};

struct DescribedParameter {
  std::string name;          // as --param takes it
  std::size_t position = 0;  // in the block's dialog, from 1
};

struct DescribedState {
  std::string name;                   // the column --states adds
  std::optional<std::string> parent;  // its superstate's column; none at the top
  bool parallel = false;              // active together with its sibling states
};

struct DescribedTransition {
  int number = 0;                     // the chart's own, as --coverage numbers it
  std::string name;                   // "SOURCE -> DESTINATION" by state path, as --coverage names it
  std::optional<std::string> source;  // the source state's column; none for a default transition
  std::string destination;
  std::string label;  // the guard and action as the chart writes them
};

struct DescribedCell {
  std::string name;  // as the saved-state file names it
  std::string cellClass;
};

struct DescribedChart {
  int chart = 0;
  std::vector<DescribedPort> inputs;
  std::vector<DescribedPort> outputs;
  std::vector<DescribedParameter> parameters;  // in dialog order
  std::vector<DescribedState> states;
  std::vector<DescribedTransition> transitions;
  std::vector<DescribedCell> savedState;
};

struct LibraryDescription {
  std::string model;
  bool qualified = false;  // names carry their chart, as in a diagram of several charts
  std::vector<DescribedChart> charts;
};

// The diagram's blocks must have started (as the Diagram constructor leaves them), the observer
// that recorded their charts still attached; nothing is initialised or stepped.
LibraryDescription describeDiagram(Diagram& diagram);

// For people: one section per chart, names aligned.
void writeDescriptionText(const LibraryDescription& description, std::ostream& out);
// For programs: one JSON document (see docs/tarvik-sim.md).
void writeDescriptionJson(const LibraryDescription& description, std::ostream& out);

}  // namespace tarvik::sim
