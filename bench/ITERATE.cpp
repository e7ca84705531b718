// Cost of the iterations: one full iteration (distances, disparities and
// SSTRESS, then the target and the model step) for symmetric ordinal
// matrix-conditional data, the model step alone, and one whole run of a
// bundled deck.
//
//   bench_ITERATE --benchmark_counters_tabular=true
//
// The data are squared-distance-like values of a fixed pseudo-random
// configuration in three dimensions with noise, all distinct (no ties), so
// that every size fits the tie-block room of its default.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernels/BLOC2.h"
#include "kernels/SHEL9.h"
#include "iterate/DISTP.h"
#include "core/regions.h"
#include "iterate/model_step.h"
#include "iterate/targets.h"
#include "core/work_area.h"
#include "run/MAIN.h"
#include "core/parameters.h"
#include "core/units.h"
#include "tests/support/PROBLEM.h"

namespace {

using namespace korvex;

// The parameter block of a symmetric ordinal matrix-conditional problem.
void problem(int N, int NS, int NDIM, int NWE) {
  PB = test::problemBlock({.NROW = N, .NS = NS, .NDTYP = 3, .NWC = 1, .NWE = NWE, .NDIM = NDIM});
  PB.NOBS = PB.NTOT;
  PB.SSTOLD = PB.MISSING;
  computePointers();
}

// The largest N whose problem fits the work area.
int largestN(int NS, int NDIM, int NWE) {
  int N = 10;
  for (;;) {
    problem(N + 1, NS, NDIM, NWE);
    if (PB.NREQ > MAXSIZ) return N;
    ++N;
  }
}

struct Prepared {
  WorkArea A;
  explicit Prepared(int N, int NS, int NDIM, int NWE) {
    problem(N, NS, NDIM, NWE);
    A.allocate();
    std::uint32_t seed = 12345u;
    auto uniform = [&seed]() {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<double>(seed >> 8) / 16777216.0;
    };
    std::vector<double> truth(3 * N);
    for (double& t : truth) t = uniform() - 0.5;
    int k = 0;
    for (int m = 1; m <= NS; ++m)
      for (int i = 2; i <= N; ++i)
        for (int j = 1; j < i; ++j) {
          double d = 0.0;
          for (int a = 0; a < 3; ++a) {
            const double diff = truth[a * N + i - 1] - truth[a * N + j - 1];
            d += (1.0 + 0.3 * a * (m - 1)) * diff * diff;
          }
          A.DISP[k++] = static_cast<float>(std::sqrt(d) * (0.9 + 0.2 * uniform()));
        }
    // Sort order and tie blocks per matrix, as the start step prepares them.
    A.TIEEND[0] = 1;
    for (int m = 1; m <= NS; ++m) {
      const int o = (m - 1) * PB.NCELL;
      for (int i = 1; i <= PB.NCELL; ++i) {
        A.ORDER[o + i - 1] = i;
        A.DIST[o + i - 1] = A.DISP[o + i - 1];
      }
      SHEL9(&A.DIST[o], &A.ORDER[o], PB.NCELL);
      if (m > 1) A.TIEEND[m - 1] = A.TIEEND[m - 2];
      BLOC2(&A.DIST[o], A.TIEBLK.data(), A.TIEEND[m - 1], PB.NCELL);
      A.NOBSP[m - 1] = PB.NCELL;
    }
    // The start: the true configuration with a disturbance; unit weights.
    for (int i = 1; i <= N; ++i)
      for (int a = 1; a <= NDIM; ++a)
        A.CONFIG[(a - 1) * N + i - 1] = static_cast<float>(truth[(a - 1) * N + i - 1] + 0.2 * (uniform() - 0.5));
    for (int a = 1; a <= NDIM; ++a) {
      for (int m = 1; m <= NS; ++m) A.WSUBJ[(a - 1) * NS + m - 1] = 1.0f;
      for (int i = 1; i <= N; ++i) A.WSTIM[(a - 1) * N + i - 1] = 1.0f;
    }
  }

  void distp() {
    DISTP(bindRegions(A));
  }
  void modelStep() {
    buildTargets(A.DISP.data(), A.DIST.data(), PB.N, PB.NS, PB.NSIM, PB.SSTRESS);
    int izero = 0;
    korvex::modelStep(bindRegions(A), izero);
  }
};

// One iteration: DISTP, then the target and the model step (part 0), or
// the model step alone (part 1). Arguments: N (0 = the largest that fits),
// NS, NDIM, NWE, part.
void run(benchmark::State& state, bool withDistp) {
  const int NS = static_cast<int>(state.range(1));
  const int NDIM = static_cast<int>(state.range(2));
  const int NWE = static_cast<int>(state.range(3));
  const int N = state.range(0) > 0 ? static_cast<int>(state.range(0)) : largestN(NS, NDIM, NWE);
  Prepared p(N, NS, NDIM, NWE);
  // A few iterations first; then the timed ones run in stretches of 20
  // from that state, as the iterations of a run do (the model step grows
  // the scale of the solution a little every iteration, which the stopping
  // rules end within a run but an endless loop would not).
  for (int k = 0; k < 3; ++k) {
    p.distp();
    p.modelStep();
  }
  p.distp();
  const WorkArea snapshot = p.A;
  const ParameterBlock block = PB;
  int stretch = 0;
  for (auto _ : state) {
    if (++stretch > 20) {
      state.PauseTiming();
      p.A = snapshot;
      PB = block;
      stretch = 1;
      state.ResumeTiming();
    }
    if (withDistp) {
      p.distp();
    } else {
      // The model step lends DISP to the coordinate sweeps; the next one
      // starts from the disparities of the snapshot again (a copy of NTOT
      // values, small against the step).
      std::copy(snapshot.DISP.begin(), snapshot.DISP.end(), p.A.DISP.begin());
    }
    p.modelStep();
    benchmark::DoNotOptimize(p.A.CONFIG.data());
  }
  state.counters["N"] = N;
  state.counters["NREQ"] = PB.NREQ;
  state.counters["SSTRESS"] = PB.SSTRESS;
}

void Iteration(benchmark::State& state) { run(state, true); }
void ModelStep(benchmark::State& state) { run(state, false); }

void Sizes(benchmark::internal::Benchmark* b) {
  for (int NWE : {0, 1})
    for (int NS : {1, 4})
      for (int NDIM : {2, 3})
        for (int N : {10, 20, 40, 0}) b->Args({N, NS, NDIM, NWE});
}
BENCHMARK(Iteration)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(ModelStep)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

// A whole run of the bundled deck (Wish's nations, ordinal, 3 and 2
// dimensions), dialogue answers piped in, in a fresh folder.
void WholeRun(benchmark::State& state) {
  const std::filesystem::path deck = std::filesystem::path(KORVEX_SOURCE_DIR) / "examples" / "wish-o32.dek";
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "korvex-bench-run";
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(deck, dir / "wish-o32.dek", std::filesystem::copy_options::overwrite_existing);
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  int status = 0;
  for (auto _ : state) {
    std::istringstream in("wish-o32.dek\nKORVEX.OUT\n");
    std::ostringstream out;
    status = MAIN(in, out, false);
    benchmark::DoNotOptimize(status);
  }
  std::filesystem::current_path(home);
  std::filesystem::remove_all(dir);
  state.counters["status"] = status;
}
BENCHMARK(WholeRun)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
