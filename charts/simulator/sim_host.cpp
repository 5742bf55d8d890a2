// The simulator stand-in's answers to a library's host calls.
#include "simulator/sim_host.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include <fmt/format.h>

#include "hosting/descriptor_codec.h"

namespace tarvik::sim {

using chart::Array;

std::string showNumber(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Inf" : "-Inf";
  return fmt::format("{}", value);
}

namespace {

bool isText(const Array* value, std::string_view text) { return value && value->isText() && value->text() == text; }

// The host print's escapes: a backslash sequence becomes its character, %% a percent sign.
std::optional<std::string> expandFormat(const std::string& format) {
  std::string text;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if ((c == '\\' || c == '%') && i + 1 < format.size()) {
      const char next = format[++i];
      if (c == '%') {
        if (next != '%') return std::nullopt;
        text += '%';
        continue;
      }
      switch (next) {
        case 'n': text += '\n'; break;
        case 't': text += '\t'; break;
        case 'r': text += '\r'; break;
        case '\\': text += '\\'; break;
        default:
          text += '\\';
          text += next;
          break;
      }
    } else if (c == '%') {
      return std::nullopt;
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace

SimHost::SimHost(std::ostream& console) : console_(console) {}

void SimHost::bindBlock(double handle, std::string model, int chart, std::string specialization) {
  blocks_[handle] = {std::move(model), chart, std::move(specialization)};
}

void SimHost::refuse(std::string function, std::string text) { refusals_[std::move(function)] = std::move(text); }

std::optional<std::string> SimHost::takeError() { return std::exchange(callError_, std::nullopt); }

const chart::TestPointMap* SimHost::testPoints(const chart::Block& block) const {
  const auto found = testPoints_.find(&block);
  return found == testPoints_.end() ? nullptr : found->second;
}

const Array* SimHost::savedStateInfo(double handle) const {
  const auto found = savedStateInfos_.find(handle);
  return found == savedStateInfos_.end() ? nullptr : found->second.get();
}

bool SimHost::fail(std::string text) {
  lastError_ = std::move(text);
  return false;
}

bool SimHost::call(std::string_view function, int outputCount, Array::Ptr* outputs, int inputCount,
                   const Array* const* inputs) {
  if (const auto refused = refusals_.find(function); refused != refusals_.end()) return fail(refused->second);
  const Inputs args(inputs, inputs + inputCount);
  try {
    if (function == "sfprivate") return sfprivate(outputCount, outputs, args);
    if (function == "fprintf") return fprintf(args);
    if (function == "disp") return disp(args);
    if (function == "sf") return decode(outputCount, outputs, args);
    if (function == "lasterr") {
      if (outputCount > 0) outputs[0] = Array::string(lastError_);
      return true;
    }
  } catch (const std::exception& failure) {
    return fail(failure.what());
  }
  return fail(fmt::format("Undefined function '{}'.", function));
}

bool SimHost::sfprivate(int outputCount, Array::Ptr* outputs, const Inputs& args) {
  if (args.empty() || !args[0] || !args[0]->isText())
    return fail("sfprivate: the first argument must be a request text.");
  const std::string request = args[0]->text();
  const double handle =
      args.size() > 1 && args[1] && args[1]->isNumeric() && !args[1]->isEmpty() ? args[1]->numberAt(0) : 0.0;
  if (request == "chart_simctx_raw2high" || request == "chart_simctx_high2raw") {
    // The raw form serves as this host's high-level form.
    if (args.size() != 4 || !args[2]) return fail(fmt::format("sfprivate {}: expected 4 arguments.", request));
    if (args[3]) savedStateInfos_[handle] = args[3]->duplicate();
    if (outputCount > 0) outputs[0] = args[2]->duplicate();
    return true;
  }
  if (request == "get_machine_and_chart_file_number" || request == "get_sfun_block_specialization") {
    const auto found = blocks_.find(handle);
    if (found == blocks_.end())
      return fail(fmt::format("sfprivate {}: no block has the handle {}.", request, showNumber(handle)));
    if (request == "get_sfun_block_specialization") {
      if (outputCount > 0) outputs[0] = Array::string(found->second.specialization);
      return true;
    }
    if (outputCount > 0) outputs[0] = Array::string(found->second.model);
    if (outputCount > 1) outputs[1] = Array::doubleScalar(found->second.chart);
    return true;
  }
  return fail(fmt::format("sfprivate: unknown request '{}'.", request));
}

bool SimHost::fprintf(const Inputs& args) {
  if (args.size() != 1 || !args[0] || !args[0]->isText()) return fail("fprintf: expected one format text.");
  const auto text = expandFormat(args[0]->text());
  if (!text) return fail(fmt::format("fprintf: the format '{}' needs arguments.", args[0]->text()));
  console_ << *text;
  console_.flush();
  return true;
}

bool SimHost::disp(const Inputs& args) {
  if (args.size() != 1 || !args[0]) return fail("disp: expected one value.");
  const Array& value = *args[0];
  if (value.isText()) console_ << value.text() << '\n';
  else if ((value.isNumeric() || value.isClass(chart::ArrayClass::Logical)) && value.isScalar()) {
    console_ << showNumber(value.numberAt(0)) << '\n';
  } else {
    console_ << value.describe() << '\n';
  }
  console_.flush();
  return true;
}

bool SimHost::decode(int outputCount, Array::Ptr* outputs, const Inputs& args) {
  if (args.size() != 2 || !isText(args[0], "mxDecode") || !args[1] || !args[1]->isText()) {
    return fail("sf: expected \"mxDecode\" and a descriptor text.");
  }
  auto decoded = chart::decodeDescriptorChunk(args[1]->text());
  if (outputCount > 0) outputs[0] = std::move(decoded);
  return true;
}

void SimHost::error(std::string_view text) {
  callError_ = std::string(text);
  lastError_ = std::string(text);
}

void SimHost::warning(std::string_view text) {
  ++warningCount_;
  if (!warningStream_) {
    warnings_.emplace_back(text);
    return;
  }
  *warningStream_ << "Warning: " << text << '\n';
  warningStream_->flush();
}

void SimHost::print(std::string_view text) {
  console_ << text;
  console_.flush();
}

void SimHost::unlock() {
  if (locks_ > 0) --locks_;
}

void SimHost::refreshRuntimeParameter(chart::Block& block, int index) {
  const auto i = static_cast<std::size_t>(index);
  if (i < block.runtimeParameters.size() && i < block.dialogParameters.size() && block.dialogParameters[i]) {
    block.runtimeParameters[i].value = block.dialogParameters[i]->duplicate();
  }
}

void SimHost::registerTestPoints(chart::Block& block, const chart::TestPointMap& map) { testPoints_[&block] = &map; }

void SimHost::withdrawTestPoints(chart::Block& block) { testPoints_.erase(&block); }

void SimHost::markForCodeGeneration(chart::Block&, std::string_view, double) {}

}  // namespace tarvik::sim
