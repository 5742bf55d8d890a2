// The block structure: what the host gives a chart block at every method, and what the block
// hands back (checksums, options, run-time parameters, its test-point map).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "array.h"

namespace tarvik::chart {

class HostServices;

// Signal type codes, as port descriptions report them.
enum class SignalType : std::uint8_t { Boolean = 1, UInt16 = 5, Double = 10 };

struct Signal {
  void* address = nullptr;
  SignalType type = SignalType::Double;
};

struct RuntimeParameter {
  std::string name;
  SignalType type = SignalType::Double;
  Array::Ptr value;
};

// One logged signal: a state's activity flag or a chart-local datum.
struct TestPointEntry {
  const void* address = nullptr;
  std::string blockPath;
  std::string signalName;
  std::string dataType;
  int port = 0;
};

struct TestPointMap {
  std::vector<TestPointEntry> entries;
};

struct Block {
  HostServices* host = nullptr;

  std::vector<Signal> inputs;         // ports 0 to n-1
  std::vector<Signal> outputs;        // ports 0 to m; charts write ports 1 to m
  std::vector<bool> reusableOutputs;  // by output port
  double time = 0.0;
  bool generatingCode = false;
  bool externalMode = false;

  void* userData = nullptr;
  double handle = 0.0;
  std::string path;

  std::uint32_t options = 0;
  std::uint32_t hostFlags = 0;
  std::array<std::uint32_t, 4> checksum{};
  void (*derivatives)(Block&) = nullptr;

  std::vector<Array::Ptr> dialogParameters;
  std::vector<bool> tunableParameters;
  std::vector<RuntimeParameter> runtimeParameters;
};

// Block method flags carried by block method calls; methodName gives each its reported name.
namespace method {
inline constexpr int InitializeSizes = 100;
inline constexpr int InitializeSampleTimes = 101;
inline constexpr int InitializeConditions = 102;
inline constexpr int Update = 103;
inline constexpr int Outputs = 104;
inline constexpr int Derivatives = 105;
inline constexpr int ZeroCrossings = 106;
inline constexpr int Terminate = 107;
inline constexpr int SetWorkWidths = 111;
inline constexpr int Start = 117;
inline constexpr int ProcessParameters = 118;
inline constexpr int Rtw = 119;
inline constexpr int Enable = 139;
inline constexpr int Disable = 140;
inline constexpr int GetSimState = 144;
inline constexpr int SetSimState = 145;
}  // namespace method

// What a block method call carries through mexFunction's argument slots (nlhs = BlockMethodCall).
struct BlockCall {
  Block* block = nullptr;
  int method = 0;
  const Array* argument = nullptr;  // the saved state given to mdlSetSimState
  Array* result = nullptr;          // the saved state returned by mdlGetSimState, owned by the host
};

// What the host hands a library once after loading it (nlhs = HostBindingCall), so that text
// commands, which carry no block, can reach the host too.
struct HostBinding {
  HostServices* host = nullptr;
};

inline constexpr int BlockMethodCall = -1;
inline constexpr int HostBindingCall = -2;

}  // namespace tarvik::chart
