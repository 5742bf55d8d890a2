// The state-variable descriptor as encoded text: the chart encodes its saved-state entries in
// chunks of at most ten, and the host decodes a chunk into a struct array ("sf" "mxDecode").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "array.h"

namespace tarvik::chart {

struct DescriptorEntry {
  int type = 0;
  int srcId = 0;
  std::string name;
};

inline constexpr std::size_t kDescriptorChunkSize = 10;

std::string encodeDescriptorChunk(const std::vector<DescriptorEntry>& entries);
std::vector<std::string> encodeDescriptor(const std::vector<DescriptorEntry>& entries);

// A 1xN struct array with the chunk's fields; throws std::invalid_argument naming the offset of
// what does not parse.
Array::Ptr decodeDescriptorChunk(std::string_view chunk);

}  // namespace tarvik::chart
