// The chart instance of one chart block, with the operations every chart shares: initialise,
// gateway, enable and disable, saved state and terminate. A chart derives from it and supplies its
// step and the meaning of its activity bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "array.h"
#include "block.h"
#include "chart_definition.h"
#include "host_services.h"
#include "observer.h"

namespace tarvik::chart {

class BlockLibrary;
class ChartBlock;

// The record the block's user data points to.
struct ChartInfoRecord {
  int chartKind = 0;
  bool chartInitialised = false;
  ChartBlock* instance = nullptr;
};

class ChartBlock {
 public:
  ChartBlock(Block& block, BlockLibrary& library, const ChartDefinition& definition);
  virtual ~ChartBlock();
  ChartBlock(const ChartBlock&) = delete;
  ChartBlock& operator=(const ChartBlock&) = delete;

  static ChartBlock* of(const Block& block);

  ChartInfoRecord& info() { return info_; }
  const ChartDefinition& definition() const { return definition_; }
  Block& block() { return block_; }
  const std::vector<std::uint8_t>& testPointFlags() const { return stateFlags_; }
  bool restorePending() const { return pendingRestore_ != 0; }

  // Called once after construction: links, test points, observer registration.
  void start();
  void initialise();
  void gateway();
  void enable();
  void disable();
  void terminate();
  void writeCode();
  // Parameters read again after a change (mdlProcessParameters once the library is initialised).
  void reloadParameters() { loadParameters(); }
  Array::Ptr getSavedState();
  void setSavedState(const Array& value);
  Array::Ptr savedStateInfo();

 protected:
  // Everything that a chart's activity is made of, set to 0 (bytes, flags, locals).
  virtual void clearActivity() = 0;
  virtual void step() = 0;
  // Whether the activity bytes show the state (by observer number) active.
  virtual bool stateShownActive(int state) const = 0;
  virtual bool chartShownActive() const = 0;
  virtual double savedValue(std::size_t entry) const = 0;
  virtual void restoreValue(std::size_t entry, double value) = 0;
  virtual void loadParameters() {}
  // Where the instance keeps a parameter's or local datum's value (by observer number); nullptr
  // for a datum it does not keep.
  virtual const double* storage(int datum) const;

  // Signals are read and written in the port's own type (double, uint16 or boolean), through double.
  double input(int port) const;
  double output(int port) const;
  // Writes an output with no observer report and no echo (initial values, restored values).
  void setOutput(int port, double value);
  void writeOutput(int port, int datum, double value);
  void writeEchoedOutput(int port, int datum, double value);
  // Tells the observer a chart local datum's new value.
  void reportDatum(int datum, double value);
  bool guard(int transition, bool outcome);
  void notify(Notification what, ObjectKind kind, int number);
  void decision(int state, int childCode);
  void activate(int state);
  void deactivate(int state);
  HostServices& host() { return *block_.host; }
  // The text the host puts before the next chart runtime error of this library.
  void setErrorPrefix(std::string prefix);

  std::vector<std::uint8_t> stateFlags_;

 private:
  // Where each datum's value lives (by observer number): the host's signal of an input or output
  // port, the instance's storage of a parameter or local.
  struct DatumValue {
    const void* address = nullptr;
    SignalType type = SignalType::Double;
  };

  const void* datumAddress(const DatumDescription& datum) const;
  void locateData();
  void recomputeTestPoints();
  void reportData();
  void redrawAfterRestore();

  Block& block_;
  BlockLibrary& library_;
  const ChartDefinition& definition_;
  ChartInfoRecord info_;
  ObserverTicket ticket_;
  std::vector<DatumValue> data_;
  std::uint8_t pendingRestore_ = 0;
  Array::Ptr sideEffectsInfo_;
  TestPointMap testPointMap_;
};

}  // namespace tarvik::chart
