// One optimal-scaling pass (distances, disparities, normalization, SSTRESS)
// on problems of the size the work area allows, per measurement level.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <span>
#include <vector>

#include "core/parameters.h"
#include "core/regions.h"
#include "core/units.h"
#include "core/work_area.h"
#include "scaling/DISTP.h"
#include "tests/support/problem.h"
#include "tests/support/ties.h"
#include "core/run.h"

namespace {

using namespace korvex;

// Symmetric data, N stimuli, NS matrices, matrix-conditional, 3 dimensions.
void setUp(WorkArea& A, int N, int NS, int NDTYP, int NPS, int NDEG) {
  ParameterBlock p = test::problemBlock(
      {.NROW = N, .NS = NS, .NDTYP = NDTYP, .NPS = NPS, .NWC = 1, .NDEG = NDEG, .NWE = 1, .NDIM = 3});
  // Only ordinal data (NDTYP 3) get tie-block room, one word per data cell. This must be set
  // before the copy to PB, from which the layout is computed.
  p.NDMX = NDTYP == 3 ? p.NTOT : 0;
  PB = p;
  computePointers();
  A.allocate();
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int k = 0; k < N * 3; ++k) A.CONFIG[k] = u(rng);
  for (int k = 0; k < NS * 3; ++k) A.WSUBJ[k] = 0.5f + u(rng);
  std::vector<float> data(p.NTOT);
  // Truncation gives whole values from 1 to 9 (0.5 becomes 1 + 4 = 5), so the 780 cells of a
  // 40-stimulus matrix are full of ties.
  for (float& v : data) v = 1.0f + static_cast<float>(static_cast<int>(u(rng) * 9.0f));
  std::copy(data.begin(), data.end(), A.DISP.begin());
  p.NOBS = p.NTOT;
  PB.NOBS = p.NTOT;
  int next = 1;
  for (int m = 1; m <= NS; ++m) {
    const int b = (m - 1) * p.NCELL;
    A.NOBSP[m - 1] = p.NCELL;
    if (NDTYP != 3) continue;
    // ORDER has a separate stretch for each matrix, but TIEBLK is shared: next carries the
    // position where the following matrix continues, and TIEEND records it.
    next = test::orderAndTies(&data[b], p.NCELL, &A.ORDER[b], &A.TIEBLK[0], next);
    A.TIEEND[m - 1] = next;
  }
  // The first rewind makes the data the first record of the unit; the second moves back before it,
  // so that a later read finds it.
  rewindUnit(SCRATCH11);
  writeRecord(SCRATCH11, std::span<const float>(data));
  rewindUnit(SCRATCH11);
}

void BM_DISTP(benchmark::State& state) {
  WorkArea A;
  setUp(A, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)),
        static_cast<int>(state.range(3)), static_cast<int>(state.range(4)));
  // Setup is untimed and done once; the passes follow one another on the same work area without
  // restoring it.
  for (auto _ : state) {
    benchmark::DoNotOptimize(DISTP(bindRegions(A)));

  }
  state.SetItemsProcessed(state.iterations() * PB.NTOT);
}

// N, NS, NDTYP, NPS, NDEG: ordinal discrete and continuous, linear interval, quadratic interval.
BENCHMARK(BM_DISTP)->Args({40, 8, 3, 1, 1})->Args({40, 8, 3, 2, 1})->Args({40, 8, 2, 1, 1})->Args({40, 8, 2, 1, 2});

}  // namespace

BENCHMARK_MAIN();
