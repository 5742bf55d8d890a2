// The chart blocks of one library as one diagram: the blocks built and brought up, their dialog
// parameters set by chart name, the wires between them and the order that runs sources first, and
// one step of the whole diagram. Inputs fed from outside are set on the blocks before a step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "simulator/coverage_observer.h"
#include "simulator/loaded_library.h"
#include "simulator/sim_block.h"

namespace tarvik::sim {

struct Port {
  std::size_t block = 0;  // index into the diagram's blocks
  std::size_t port = 0;   // input port, or output port (1 to m)
};

// A dialog parameter of one of the diagram's blocks.
struct ParameterSlot {
  std::size_t block = 0;
  std::string datum;            // the chart's name for it
  std::string name;             // as --param takes it
  std::size_t dialogIndex = 0;  // from 0, in the block's dialog
};

class Diagram {
 public:
  // `chart` none: every chart of the library, each a block of the diagram; a chart the library
  // does not have is refused, naming those it has. Every block is set up and started; parameters
  // (set on the blocks, see parameters()) and wires come next, then initialise().
  Diagram(LoadedLibrary& library, CoverageObserver& observer, std::string model, std::optional<int> chart);
  ~Diagram();
  Diagram(const Diagram&) = delete;
  Diagram& operator=(const Diagram&) = delete;

  // "N.output=M.input"; then orderBlocks() once every wire is in.
  void addWire(const std::string& text);
  void orderBlocks();
  void initialise();

  const std::string& model() const { return model_; }
  LoadedLibrary& library() { return library_; }
  std::size_t blockCount() const { return blocks_.size(); }
  SimBlock& block(std::size_t index) { return *blocks_[index]; }
  const SimBlock& block(std::size_t index) const { return *blocks_[index]; }
  std::optional<std::size_t> blockOfChart(int chart) const;

  // A datum's name as the user writes it: "N.name" in a diagram of several charts, else "name".
  std::string name(std::size_t block, const std::string& datum) const;
  // A block's data of one scope, in port order.
  std::vector<std::string> names(std::size_t block, chart::DataScope scope) const;
  // Every input or every output, block by block in port order, each named as the user writes it
  // ("N.name" in a diagram of several charts, or always with `alwaysQualified`, as wires name them).
  std::vector<std::string> allNames(chart::DataScope scope, bool alwaysQualified = false) const;
  // Every dialog parameter, block by block in the chart's data order.
  std::vector<ParameterSlot> parameters() const;
  // What runs, for messages: "tarvik_complet_IHM chart 1", or "the charts 1, 2 of MODEL".
  std::string title() const;
  // The port that "N.name" (or "name" in a one-chart diagram) names.
  std::optional<Port> find(const std::string& text, chart::DataScope scope, bool alwaysQualified = false) const;
  bool isWired(std::size_t block, std::size_t inputPort) const;

  // The observer's record of each block: its description, active states and coverage counts.
  const ChartRecord& record(std::size_t block) const;
  std::vector<const ChartRecord*> records() const;

  // Runs every block once, sources first, with its time set from the step number (step 1 at
  // time 0) and its wired inputs taken from its sources' outputs of this step.
  void step(std::int64_t step);

 private:
  struct Wire {
    Port source;
    Port destination;
  };

  LoadedLibrary& library_;
  CoverageObserver& observer_;
  std::string model_;
  bool qualified_ = false;
  std::vector<std::unique_ptr<SimBlock>> blocks_;
  std::vector<Wire> wires_;
  std::vector<std::size_t> order_;
};

}  // namespace tarvik::sim
