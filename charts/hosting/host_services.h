// The host services a block library calls: named host calls, errors and warnings, the library's
// lock, the chart observer and the block registries. The host implements this table; a library
// reaches it through the block structure or the host binding, never by symbol.
#pragma once

#include <string_view>

#include "array.h"
#include "block.h"

namespace tarvik::chart {

class ChartObserver;

class HostServices {
 public:
  // A named host call ("sfprivate", "fprintf", "disp", "sf", "lasterr") with errors trapped:
  // false when it failed; the text of the failure is then the answer of "lasterr".
  // The caller owns what lands in outputs; the host never keeps the inputs.
  virtual bool call(std::string_view function, int outputCount, Array::Ptr* outputs, int inputCount,
                    const Array* const* inputs) = 0;
  // The text that ends the current call; the host shows it (as the block's error inside a method).
  virtual void error(std::string_view text) = 0;
  virtual void warning(std::string_view text) = 0;
  virtual void print(std::string_view text) = 0;

  virtual void lock() = 0;
  virtual void unlock() = 0;
  virtual bool isLocked() const = 0;

  // nullptr when no observer is attached.
  virtual ChartObserver* observer() = 0;

  virtual void refreshRuntimeParameter(Block& block, int index) = 0;
  virtual void registerTestPoints(Block& block, const TestPointMap& map) = 0;
  virtual void withdrawTestPoints(Block& block) = 0;
  // Code-generation properties and marks ("RTWCG", reuse marks, ...): only the host reads them.
  virtual void markForCodeGeneration(Block& block, std::string_view property, double value) = 0;

 protected:
  ~HostServices() = default;
};

}  // namespace tarvik::chart
