// The one symbol a block library exports.
#pragma once

#include "array.h"

#define TARVIK_BLOCK_EXPORT extern "C" __attribute__((visibility("default")))

TARVIK_BLOCK_EXPORT void mexFunction(int nlhs, tarvik::chart::Array* plhs[], int nrhs,
                                     const tarvik::chart::Array* prhs[]);
