// Arrays shown as JSON, for the answers of text commands.
#pragma once

#include <nlohmann/json.hpp>

#include "hosting/array.h"

namespace tarvik::sim {

nlohmann::json arrayToJson(const chart::Array* value);

}  // namespace tarvik::sim
