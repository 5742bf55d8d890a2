// The text commands a library answers through mexFunction, tried in their fixed order.
#include <optional>

#include "block_library.h"
#include "chart_error.h"
#include "observer.h"
#include "port_description.h"

namespace tarvik::chart {

namespace {

using Arguments = std::vector<const Array*>;

bool isText(const Array* value, std::string_view text) { return value && value->isText() && value->text() == text; }

std::optional<double> numberOf(const Array* value) {
  if (!value || !(value->isNumeric() || value->isClass(ArrayClass::Logical)) || value->isEmpty()) return std::nullopt;
  return value->numberAt(0);
}

Array::Ptr checksumRow(const Checksum& checksum) {
  auto row = Array::doubleMatrix(1, 4);
  for (std::size_t i = 0; i < 4; ++i) row->setNumberAt(i, static_cast<double>(checksum[i]));
  return row;
}

Array::Ptr checksumAnswer(const BlockLibrary& library, const Arguments& args) {
  if (args.size() < 2 || !args[1]->isText()) return checksumRow(library.checksum());
  const std::string which = args[1]->text();
  if (which == "machine" || which == "makefile" || which == "target") return checksumRow(library.checksum());
  if (which == "exportedFcn") return checksumRow({});
  if (which == "chart" && args.size() == 3) {
    const auto number = numberOf(args[2]);
    const ChartDefinition* chart = number ? library.chart(*number) : nullptr;
    return checksumRow(chart ? chart->checksum : Checksum{});
  }
  return nullptr;
}

Array::Ptr portsAnswer(const BlockLibrary& library, const Arguments& args) {
  if (args.size() < 2) return nullptr;
  const auto number = numberOf(args[1]);
  const ChartDefinition* chart = number ? library.chart(*number) : nullptr;
  return chart ? describePorts(*chart) : Array::doubleMatrix(0, 0);
}

Array::Ptr resolvedFunctionsAnswer(const BlockLibrary& library, const Arguments& args) {
  if (args.size() < 3 || !isText(args[1], library.model())) return nullptr;
  const auto number = numberOf(args[2]);
  // None of these charts calls a resolved function: the answer is the empty "nameCaptureInfo".
  if (number && library.chart(*number)) return Array::structMatrix(0, 0, {"nameCaptureInfo"});
  return Array::doubleMatrix(0, 0);
}

}  // namespace

void BlockLibrary::runTextCommand(int nlhs, Array* plhs[], int nrhs, const Array* prhs[]) {
  const Arguments args(prhs, prhs + nrhs);
  if (args.empty() || !args[0] || !args[0]->isText()) raise("Unsuccessful command.");
  const std::string command = args[0]->text();

  if (command == "sf_debug_api" && boundHost_) {
    if (auto* observer = boundHost_->observer()) {
      std::vector<Array::Ptr> outputs(static_cast<std::size_t>(std::max(nlhs, 1)));
      if (observer->debugCommand(nlhs, outputs.data(), nrhs, prhs)) {
        for (std::size_t i = 0; i < outputs.size() && plhs; ++i) plhs[i] = outputs[i].release();
        return;
      }
    }
  }

  Array::Ptr answer;
  bool handled = false;
  if (command == "sf_get_check_sum") {
    answer = checksumAnswer(*this, args);
    handled = answer != nullptr;
  } else if (command == "sf_mex_unlock") {
    if (boundHost_) {
      while (boundHost_->isLocked()) boundHost_->unlock();
    }
    handled = true;
  } else if (command == "get_autoinheritance_info") {
    answer = portsAnswer(*this, args);
    handled = answer != nullptr;
  } else if (command == "get_eml_resolved_functions_info") {
    answer = resolvedFunctionsAnswer(*this, args);
    handled = answer != nullptr;
  }
  if (!handled) raise("Unsuccessful command.");
  if (answer && plhs) plhs[0] = answer.release();
}

}  // namespace tarvik::chart
