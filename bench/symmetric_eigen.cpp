// EIGK on symmetric matrices of the orders its callers use: the small
// projected and orientation matrices (order up to 7) and the scalar products
// of the generalized Euclidean start (order N, up to about 100 stimuli).
#include <benchmark/benchmark.h>

#include <vector>

#include "kernels/EIGK.h"
#include "tests/support/symmetric_matrix.h"

namespace {

void BM_EIGK(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  std::vector<double> lambda(static_cast<size_t>(N));
  for (int i = 0; i < N; ++i) lambda[static_cast<size_t>(i)] = (i % 2 ? -1.0 : 1.0) * (0.5 + 1.3 * i);
  const std::vector<float> A = korvex::test::symmetricWithSpectrum(lambda, 1);
  std::vector<float> a(A.size()), e(static_cast<size_t>(N));
  for (auto _ : state) {
    a = A;
    korvex::EIGK(a.data(), e.data(), N, N);
    benchmark::DoNotOptimize(e.data());
  }
}
BENCHMARK(BM_EIGK)->Arg(3)->Arg(7)->Arg(40)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
