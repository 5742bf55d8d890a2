// One block library: its model name, its charts, the library flags, the library-wide current
// time and event, and mexFunction's routing of block methods and text commands.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "array.h"
#include "block.h"
#include "chart_definition.h"
#include "host_services.h"

namespace tarvik::chart {

inline constexpr int kCallEvent = -1;

class BlockLibrary {
 public:
  BlockLibrary(std::string model, Checksum checksum, std::vector<ChartDefinition> charts);

  // The body of the library's mexFunction; never throws.
  void serve(int nlhs, Array* plhs[], int nrhs, const Array* prhs[]) noexcept;

  // The library dispatcher: routes to the chart's method dispatcher and returns true when the
  // model name and chart number are this library's; false otherwise. The specialization is ignored.
  bool dispatch(std::string_view model, int chart, std::string_view specialization, int method, Block& block);
  // The chart method dispatcher of one chart (methods 111, 117 and 118).
  void dispatchChartMethod(const ChartDefinition& chart, int method, Block& block);

  const std::string& model() const { return model_; }
  const Checksum& checksum() const { return checksum_; }
  const std::vector<ChartDefinition>& charts() const { return charts_; }
  const ChartDefinition* chart(double number) const;

  double currentTime = 0.0;
  int currentEvent = kCallEvent;
  int observerMachine = -1;
  bool needsInitialisation = true;
  bool initialised = false;
  // Put before the text of a chart runtime error; empty until a chart sets it.
  std::string errorPrefix;

 private:
  void runBlockMethod(BlockCall& call);
  void routeThroughDispatcher(int method, Block& block);
  void initialiseLibrary(Block& block);
  void terminateLibrary(Block& block);
  void runTextCommand(int nlhs, Array* plhs[], int nrhs, const Array* prhs[]);

  std::string model_;
  Checksum checksum_;
  std::vector<ChartDefinition> charts_;
  HostServices* boundHost_ = nullptr;
};

// The text a missing chart ends with, for the block at `blockPath`.
std::string chartNotPresentText(std::string_view blockPath);

// The name a block method flag is reported under in "Unexpected call to ...".
std::string methodName(int flag);

}  // namespace tarvik::chart
