// A chart block as the simulator stand-in builds it: the block structure with signal storage of
// its own, each port laid out in the type its chart's port description gives (double, uint16 or
// boolean), bound to a chart of a loaded library.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hosting/block.h"
#include "simulator/loaded_library.h"

namespace tarvik::sim {

class SimBlock {
 public:
  // Ports from the chart's port description; the handle must be unique within the library.
  SimBlock(LoadedLibrary& library, std::string model, int chart, double handle, std::string path);
  // A block still holding a chart instance is terminated, as the host ends every block it started.
  ~SimBlock();
  SimBlock(const SimBlock&) = delete;
  SimBlock& operator=(const SimBlock&) = delete;

  chart::Block& block() { return block_; }
  int chart() const { return chart_; }
  std::size_t inputCount() const { return block_.inputs.size(); }
  std::size_t outputCount() const { return block_.outputs.size() - 1; }

  // Throws std::invalid_argument when the port's type cannot hold the value exactly.
  void setInput(std::size_t port, double value);
  double output(std::size_t port) const;
  chart::SignalType inputType(std::size_t port) const { return block_.inputs.at(port).type; }
  chart::SignalType outputType(std::size_t port) const { return block_.outputs.at(port).type; }
  void setTime(double time) { block_.time = time; }
  void setDialogParameter(std::size_t index, chart::Array::Ptr value);
  const chart::Array& dialogParameter(std::size_t index) const { return *block_.dialogParameters.at(index); }
  std::size_t dialogParameterCount() const { return block_.dialogParameters.size(); }

  // Block methods, by name.
  void setWorkWidths() { library_.method(block_, chart::method::SetWorkWidths); }
  void start() { library_.method(block_, chart::method::Start); }
  void processParameters() { library_.method(block_, chart::method::ProcessParameters); }
  void initialise() { library_.method(block_, chart::method::InitializeConditions); }
  void step() { library_.method(block_, chart::method::Outputs); }
  void enable() { library_.method(block_, chart::method::Enable); }
  void disable() { library_.method(block_, chart::method::Disable); }
  chart::Array::Ptr saveState() { return library_.method(block_, chart::method::GetSimState); }
  void restoreState(const chart::Array& state) { library_.method(block_, chart::method::SetSimState, &state); }
  void terminate() { library_.method(block_, chart::method::Terminate); }
  // setWorkWidths, start, processParameters and initialise, in the host's order.
  void bringUp();

  // The test-point flag of the registered map's entry with this path (-1 when not registered).
  int testPoint(std::string_view path) const;

 private:
  LoadedLibrary& library_;
  int chart_;
  // Storage by type; sized once, so that the signal addresses stay put. Output port 0 is the
  // host's own and stays unused by the chart.
  std::vector<double> doubles_;
  std::vector<std::uint16_t> words_;
  std::vector<std::uint8_t> booleans_;
  chart::Block block_;
};

}  // namespace tarvik::sim
