// Cost of the iterations: one full iteration (distances, disparities and
// SSTRESS, then the target and the model step) for symmetric ordinal
// matrix-conditional data, the model step alone, and one whole run of a
// bundled deck.
//
//   bench_iterations --benchmark_counters_tabular=true
//
// The data are squared-distance-like values of a fixed pseudo-random
// configuration in three dimensions with noise. The largest size of each
// case (N 0) is the largest that fits the work area, at most 300, and whose
// chance ties fit the tie-block room of its default; a stage that still
// ends the run marks the case as an error instead of ending the benchmark.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "core/regions.h"
#include "core/units.h"
#include "core/work_area.h"
#include "kernels/BLOC2.h"
#include "kernels/SHEL9.h"
#include "model/model_step.h"
#include "model/targets.h"
#include "run/MAIN.h"
#include "scaling/DISTP.h"
#include "tests/support/problem.h"
#include "core/run.h"

namespace {

using namespace korvex;

// The parameter block of a symmetric ordinal matrix-conditional problem.
void problem(int N, int NS, int NDIM, int NWE) {
  PB = test::problemBlock({.NROW = N, .NS = NS, .NDTYP = 3, .NWC = 1, .NWE = NWE, .NDIM = NDIM});
  PB.NOBS = PB.NTOT;
  PB.SSTOLD = PB.MISSING;
  computePointers();
}

// Tie blocks of the sorted values x (runs of two or more equal values).
int tieBlocks(std::vector<float> x) {
  std::sort(x.begin(), x.end());
  int blocks = 0;
  for (std::size_t i = 1; i < x.size(); ++i)
    if (x[i] == x[i - 1] && (i == 1 || x[i - 1] != x[i - 2])) ++blocks;
  return blocks;
}

std::vector<float> makeData(int N, int NS, std::vector<double>& truth, std::uint32_t& seed);

// The largest N whose problem fits the work area (at most kLargest, so that
// a build with a large work area still runs in seconds) and whose ties fit
// the tie-block table of its default size (two words a block).
constexpr int kLargest = 300;
int largestN(int NS, int NDIM, int NWE) {
  int N = 10;
  for (;;) {
    problem(N + 1, NS, NDIM, NWE);
    if (PB.NREQ > MAXSIZ || N + 1 > kLargest) break;
    ++N;
  }
  for (; N > 10; --N) {
    problem(N, NS, NDIM, NWE);
    std::vector<double> truth;
    std::uint32_t seed = 12345u;
    const std::vector<float> data = makeData(N, NS, truth, seed);
    int blocks = 0;
    for (int m = 0; m < NS; ++m)
      blocks += tieBlocks(std::vector<float>(data.begin() + m * PB.NCELL, data.begin() + (m + 1) * PB.NCELL));
    if (2 * blocks + 2 < PB.NDMX) break;
  }
  return N;
}

double uniformFrom(std::uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return static_cast<double>(seed >> 8) / 16777216.0;
}

// Squared-distance-like values of a pseudo-random configuration in three
// dimensions (returned in truth) with noise, matrix after matrix.
std::vector<float> makeData(int N, int NS, std::vector<double>& truth, std::uint32_t& seed) {
  truth.assign(3 * N, 0.0);
  for (double& t : truth) t = uniformFrom(seed) - 0.5;
  std::vector<float> data;
  for (int m = 1; m <= NS; ++m)
    for (int i = 2; i <= N; ++i)
      for (int j = 1; j < i; ++j) {
        double d = 0.0;
        for (int a = 0; a < 3; ++a) {
          const double diff = truth[a * N + i - 1] - truth[a * N + j - 1];
          d += (1.0 + 0.3 * a * (m - 1)) * diff * diff;
        }
        data.push_back(static_cast<float>(std::sqrt(d) * (0.9 + 0.2 * uniformFrom(seed))));
      }
  return data;
}

struct Prepared {
  WorkArea A;
  explicit Prepared(int N, int NS, int NDIM, int NWE) {
    problem(N, NS, NDIM, NWE);
    A.allocate();
    std::uint32_t seed = 12345u;
    std::vector<double> truth;
    const std::vector<float> data = makeData(N, NS, truth, seed);
    std::copy(data.begin(), data.end(), A.DISP.begin());
    auto uniform = [&seed]() { return uniformFrom(seed); };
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

  void distp() { PB.SSTRESS = DISTP(bindRegions(A)).sstress; }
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
  state.counters["SSTRESS"] = static_cast<double>(PB.SSTRESS);
}

void guarded(benchmark::State& state, bool withDistp) {
  try {
    run(state, withDistp);
  } catch (const RunEnded& e) {
    state.SkipWithError(("the run ended with status " + std::to_string(e.status)).c_str());
  }
}

void Iteration(benchmark::State& state) { guarded(state, true); }
void ModelStep(benchmark::State& state) { guarded(state, false); }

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
  std::string pattern = (std::filesystem::temp_directory_path() / "korvex-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("cannot make a temporary folder");
    return;
  }
  const std::filesystem::path dir = pattern;
  std::filesystem::copy_file(deck, dir / "wish-o32.dek");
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
