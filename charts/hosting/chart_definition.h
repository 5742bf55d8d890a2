// What a library knows about one of its charts before any block exists: number, names that carry
// the model name, checksums, ports, saved-state entries, test points and the observer's picture.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "array.h"
#include "block.h"
#include "descriptor_codec.h"
#include "observer.h"

namespace tarvik::chart {

class BlockLibrary;
class ChartBlock;

using Checksum = std::array<std::uint32_t, 4>;

struct SavedStateEntry {
  DescriptorEntry descriptor;  // type, srcId and name
  ArrayClass cellClass = ArrayClass::Double;
};

struct TestPointSource {
  std::string path;  // "Chart/Ouverture.AttenteConfirmation"
  std::string signalName;
  std::string dataType;  // "uint8_T" for a state, "real_T" for a local datum
  int state = -1;        // the state whose flag is logged, or -1 for a local datum
};

struct ChartDefinition {
  int number = 0;
  std::string methodDispatcherName;
  Checksum checksum{};
  Checksum portChecksum{};
  std::vector<SignalType> inputTypes;
  std::vector<SignalType> outputTypes;     // ports 1 to m
  std::vector<double> initialOutputs;      // ports 1 to m
  std::vector<SignalType> parameterTypes;  // dialog order; empty when the chart has none
  std::vector<SavedStateEntry> savedState;
  std::vector<std::string> descriptorChunks;
  std::vector<TestPointSource> testPoints;
  ChartDescription description;
  // Allocates a zero-filled instance; nullptr when memory runs out.
  ChartBlock* (*create)(Block& block, BlockLibrary& library) = nullptr;
};

}  // namespace tarvik::chart
