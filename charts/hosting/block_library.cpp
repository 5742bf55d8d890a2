// mexFunction's routing: block methods to the library and chart method dispatchers and the chart
// operations, the library's initialisation and termination, and the errors handed to the host.
#include "block_library.h"

#include <cstdio>
#include <map>

#include <fmt/format.h>

#include "chart_block.h"
#include "chart_error.h"
#include "host_calls.h"
#include "observer.h"

namespace tarvik::chart {

namespace {

constexpr std::size_t kLongestShownPath = 900;
// The option bit and block flag that only the host reads (saved-state compliance, no zero crossings).
constexpr std::uint32_t kSavedStateCompliantOption = 1u << 3;
constexpr std::uint32_t kChartBlockFlag = 1u << 0;

// Hands the text that ends the call to the host, or to standard error when no host is bound yet.
void report(HostServices* host, const std::string& text) {
  if (host) host->error(text);
  else std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

std::string chartNotPresentText(std::string_view blockPath) {
  const std::size_t slash = blockPath.find('/');
  const std::string_view rest = slash == std::string_view::npos ? std::string_view{} : blockPath.substr(slash + 1);
  if (rest.size() >= kLongestShownPath) {
    return fmt::format("The chart name ...{} is not present in the compiled state machine. Cannot continue simulation.",
                       rest.substr(rest.size() - kLongestShownPath));
  }
  return fmt::format("The chart name {} is not present in the compiled state machine. Cannot continue simulation.",
                     rest);
}

std::string methodName(int flag) {
  static const std::map<int, std::string_view> names = {{method::InitializeSizes, "mdlInitializeSizes"},
                                                        {method::InitializeSampleTimes, "mdlInitializeSampleTimes"},
                                                        {method::InitializeConditions, "mdlInitializeConditions"},
                                                        {method::Update, "mdlUpdate"},
                                                        {method::Outputs, "mdlOutputs"},
                                                        {method::Derivatives, "mdlDerivatives"},
                                                        {method::ZeroCrossings, "mdlZeroCrossings"},
                                                        {method::Terminate, "mdlTerminate"},
                                                        {method::SetWorkWidths, "mdlSetWorkWidths"},
                                                        {method::Start, "mdlStart"},
                                                        {method::ProcessParameters, "mdlProcessParameters"},
                                                        {method::Rtw, "mdlRTW"},
                                                        {method::Enable, "mdlEnable"},
                                                        {method::Disable, "mdlDisable"},
                                                        {method::GetSimState, "mdlGetSimState"},
                                                        {method::SetSimState, "mdlSetSimState"}};
  const auto found = names.find(flag);
  return found != names.end() ? std::string(found->second) : fmt::format("block method {}", flag);
}

BlockLibrary::BlockLibrary(std::string model, Checksum checksum, std::vector<ChartDefinition> charts)
    : model_(std::move(model)), checksum_(checksum), charts_(std::move(charts)) {}

const ChartDefinition* BlockLibrary::chart(double number) const {
  for (const auto& chart : charts_) {
    if (static_cast<double>(chart.number) == number) return &chart;
  }
  return nullptr;
}

void BlockLibrary::serve(int nlhs, Array* plhs[], int nrhs, const Array* prhs[]) noexcept {
  HostServices* host = boundHost_;
  try {
    if (nlhs == HostBindingCall) {
      // The slots carry the binding record, not arrays.
      boundHost_ = reinterpret_cast<const HostBinding*>(prhs)->host;
      return;
    }
    if (nlhs < 0) {
      auto* call = reinterpret_cast<BlockCall*>(prhs);
      host = call->block->host;
      runBlockMethod(*call);
      return;
    }
    runTextCommand(nlhs, plhs, nrhs, prhs);
  } catch (const ChartRuntimeError& failure) {
    report(host, errorPrefix + failure.what());
  } catch (const std::exception& failure) {
    report(host, failure.what());
  }
}

void BlockLibrary::runBlockMethod(BlockCall& call) {
  Block& block = *call.block;
  switch (call.method) {
    case method::SetWorkWidths:
    case method::ProcessParameters: routeThroughDispatcher(call.method, block); return;
    case method::Start:
      initialiseLibrary(block);
      routeThroughDispatcher(call.method, block);
      block.host->lock();
      return;
    case method::InitializeConditions: {
      ChartBlock* chart = ChartBlock::of(block);
      chart->initialise();
      chart->info().chartInitialised = true;
      return;
    }
    case method::Outputs: ChartBlock::of(block)->gateway(); return;
    case method::Enable: ChartBlock::of(block)->enable(); return;
    case method::Disable: ChartBlock::of(block)->disable(); return;
    case method::GetSimState: call.result = ChartBlock::of(block)->getSavedState().release(); return;
    case method::SetSimState:
      if (!call.argument) raise("mdlSetSimState was called without a saved state.");
      ChartBlock::of(block)->setSavedState(*call.argument);
      return;
    case method::Rtw: ChartBlock::of(block)->writeCode(); return;
    case method::Terminate:
      if (auto* record = static_cast<ChartInfoRecord*>(block.userData); record && record->instance) {
        record->instance->terminate();
        delete record->instance;
      }
      block.userData = nullptr;
      terminateLibrary(block);
      while (block.host->isLocked()) block.host->unlock();
      return;
    case method::Derivatives:
      if (block.derivatives) {
        block.derivatives(block);
        return;
      }
      break;
    default: break;
  }
  raise("Unexpected call to " + methodName(call.method));
}

void BlockLibrary::routeThroughDispatcher(int method, Block& block) {
  HostServices& host = *block.host;
  const auto command = Array::string("get_machine_and_chart_file_number");
  const auto handle = Array::doubleScalar(block.handle);
  auto names = callHostOrRaise(host, "sfprivate", 2, {command.get(), handle.get()});
  const auto specializationCommand = Array::string("get_sfun_block_specialization");
  auto specialization = callHostOrRaise(host, "sfprivate", 1, {specializationCommand.get(), handle.get()});
  const std::string model = names[0] && names[0]->isText() ? names[0]->text() : std::string();
  const double number = names[1] && names[1]->isNumeric() && !names[1]->isEmpty() ? names[1]->numberAt(0) : 0.0;
  const std::string specializationText =
      specialization[0] && specialization[0]->isText() ? specialization[0]->text() : "";
  const bool integral = number == static_cast<double>(static_cast<int>(number));
  if (!integral || !dispatch(model, static_cast<int>(number), specializationText, method, block)) {
    raise(chartNotPresentText(block.path));
  }
}

bool BlockLibrary::dispatch(std::string_view model, int chartNumber, std::string_view, int method, Block& block) {
  if (model != model_) return false;
  const ChartDefinition* found = chart(chartNumber);
  if (!found) return false;
  dispatchChartMethod(*found, method, block);
  return true;
}

void BlockLibrary::dispatchChartMethod(const ChartDefinition& chart, int method, Block& block) {
  switch (method) {
    case method::SetWorkWidths: {
      for (std::size_t i = 0; i < chart.parameterTypes.size(); ++i) {
        const Array* dialog = i < block.dialogParameters.size() ? block.dialogParameters[i].get() : nullptr;
        block.runtimeParameters.push_back({fmt::format("p{}", i + 1), chart.parameterTypes[i],
                                           dialog ? dialog->duplicate() : Array::doubleMatrix(0, 0)});
      }
      if (block.generatingCode || block.externalMode) {
        HostServices& host = *block.host;
        host.markForCodeGeneration(block, "inlinable", 1.0);
        host.markForCodeGeneration(block, "RTWCG", 1.0);
        host.markForCodeGeneration(block, "gatewayCannotBeInlinedMultipleTimes", 0.0);
        host.markForCodeGeneration(block, "reusableInputs", static_cast<double>(chart.inputTypes.size()));
        host.markForCodeGeneration(block, "reusableOutputs", static_cast<double>(chart.outputTypes.size()));
        host.markForCodeGeneration(block, "workVectors", 0.0);
      }
      block.checksum = chart.checksum;
      block.options |= kSavedStateCompliantOption;
      block.hostFlags |= kChartBlockFlag;
      block.derivatives = nullptr;
      return;
    }
    case method::Start: {
      ChartBlock* instance = chart.create(block, *this);
      if (!instance) raise("Could not allocate memory for chart instance.");
      instance->start();
      return;
    }
    case method::ProcessParameters:
      for (std::size_t i = 0; i < block.tunableParameters.size(); ++i) {
        if (block.tunableParameters[i]) block.host->refreshRuntimeParameter(block, static_cast<int>(i));
      }
      if (!needsInitialisation) ChartBlock::of(block)->reloadParameters();
      return;
    default:
      raiseFormatted("Chart Internal Error:\nError calling {}.\nCan't handle method {}.\n", chart.methodDispatcherName,
                     method);
  }
}

void BlockLibrary::initialiseLibrary(Block& block) {
  if (!needsInitialisation) return;
  needsInitialisation = false;
  initialised = true;
  if (!block.generatingCode) {
    if (auto* observer = block.host->observer()) {
      observerMachine = observer->registerMachine(model_, "sfun", static_cast<int>(charts_.size()));
    }
  }
  currentEvent = kCallEvent;
}

void BlockLibrary::terminateLibrary(Block& block) {
  if (!initialised) return;
  initialised = false;
  needsInitialisation = true;
  if (auto* observer = block.host->observer()) observer->machineEnded(observerMachine);
}

}  // namespace tarvik::chart
