// The entry of a valve block library. This one source is built once per model name
// (TARVIK_VALVE_MODEL); everything the model name changes is derived from it at load.
#include "hosting/block_export.h"
#include "valve_charts.h"

#ifndef TARVIK_VALVE_MODEL
#error "TARVIK_VALVE_MODEL must name the model this library is built for"
#endif

namespace {

tarvik::chart::BlockLibrary& library() {
  static tarvik::chart::BlockLibrary instance(TARVIK_VALVE_MODEL, tarvik::valve::valveLibraryChecksum(),
                                              tarvik::valve::valveCharts(TARVIK_VALVE_MODEL));
  return instance;
}

}  // namespace

void mexFunction(int nlhs, tarvik::chart::Array* plhs[], int nrhs, const tarvik::chart::Array* prhs[]) {
  library().serve(nlhs, plhs, nrhs, prhs);
}
