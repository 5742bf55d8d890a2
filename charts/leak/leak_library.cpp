// The entry of the leak-detection block library tarvik_complet_IHM_sfun: one chart, chart 1.
#include "hosting/block_export.h"
#include "leak_chart.h"
#include "leak_numbering.h"

namespace {

tarvik::chart::BlockLibrary& library() {
  static tarvik::chart::BlockLibrary instance(tarvik::leak::kModel, tarvik::leak::leakLibraryChecksum(),
                                              {tarvik::leak::leakChartDefinition()});
  return instance;
}

}  // namespace

void mexFunction(int nlhs, tarvik::chart::Array* plhs[], int nrhs, const tarvik::chart::Array* prhs[]) {
  library().serve(nlhs, plhs, nrhs, prhs);
}
