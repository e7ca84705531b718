// CJEIG for the start configuration: K = NDIM + 1 dominant vectors of the
// N x N scalar-product matrix, N up to about 100 stimuli.
#include <benchmark/benchmark.h>

#include <vector>

#include "kernels/CJEIG.h"
#include "tests/support/symmetric_matrix.h"

namespace {

void BM_CJEIG(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0)), K = static_cast<int>(state.range(1));
  std::vector<double> lambda(static_cast<size_t>(N));
  for (int i = 0; i < N; ++i) lambda[static_cast<size_t>(i)] = i < K - 1 ? 40.0 - 6.0 * i : 1.0 / (1 + i);
  const std::vector<float> A = korvex::test::symmetricWithSpectrum(lambda, 2);
  const size_t nk = static_cast<size_t>(N) * static_cast<size_t>(K);
  std::vector<float> V(nk), W(nk), X(nk), H(static_cast<size_t>(K) * static_cast<size_t>(K)), E(static_cast<size_t>(K));
  for (auto _ : state) {
    korvex::CJEIG(A.data(), V.data(), W.data(), N, K, H.data(), X.data(), E.data(), 1, K);
    benchmark::DoNotOptimize(V.data());
  }
}
BENCHMARK(BM_CJEIG)->Args({20, 3})->Args({100, 4})->Args({100, 7});

}  // namespace

BENCHMARK_MAIN();
