// The report plot of a scattergram as large as the work area allows
// (about 38000 cells), and of a 60-point configuration.
#include <benchmark/benchmark.h>

#include <sstream>
#include <vector>

#include "core/units.h"
#include "listing/PPLOT.h"

namespace {

void BM_ReportPlot(benchmark::State& state) {
  using namespace korvex;
  const int n = static_cast<int>(state.range(0));
  std::vector<float> X(static_cast<size_t>(n)), Y(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    X[static_cast<size_t>(i)] = static_cast<float>((i * 37) % 1000) / 250.0f;
    Y[static_cast<size_t>(i)] = X[static_cast<size_t>(i)] + static_cast<float>((i * 11) % 17) / 40.0f;
  }
  std::istringstream in;
  std::ostringstream out;
  auto console = makeConsole(in, out, false);
  openUnits(*console);  // the report is not open: its records are formatted and dropped
  for (auto _ : state) PPLOT(X.data(), Y.data(), n, PlotBounds::dataRange(), -1, REPORT, 60, 120);
  closeUnits();
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ReportPlot)->Arg(60)->Arg(38000);

}  // namespace

BENCHMARK_MAIN();
