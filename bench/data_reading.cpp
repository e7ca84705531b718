// Reading and preparing the data of the largest symmetric problem that fits
// the default work area (75 stimuli, one matrix, every tenth cell missing,
// bound estimates on), of 20 matrices of 20 stimuli, and of larger problems
// (up to 1000 stimuli, whose additive constant, N^3 / 2 terms, dominates).
// The deck is re-opened outside the timed part.
//
// The additive constant alone at N = 100 ... 1000: the library's walk (both
// rows read as columns, contiguously) against the walk along the rows that
// it replaces (stride N); both give the same bits. Likewise the
// triangle-inequality estimates of a matrix with every tenth cell missing
// (each run starts from a fresh copy of the matrix, timed in both walks).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "core/regions.h"
#include "core/units.h"
#include "core/work_area.h"
#include "input/STEP1.h"
#include "input/additive_constant.h"
#include "input/bound_estimates.h"
#include "tests/support/additive_reference.h"
#include "tests/support/bound_reference.h"
#include "tests/support/problem.h"
#include "core/run.h"

namespace {

using namespace korvex;

void setSymmetric(int N, int NS) {
  ParameterBlock p = test::problemBlock({.NROW = N, .NS = NS, .NDTYP = 3, .NWC = 1, .NDIM = 2});
  PB = p;
  computePointers();
}

std::string deckText(int N, int NS) {
  std::string text = "(10F8.3)\n";
  int cell = 0;
  for (int k = 1; k <= NS; ++k) {
    for (int i = 2; i <= N; ++i) {
      std::string card;
      for (int j = 1; j < i; ++j) {
        ++cell;
        const double d = cell % 10 == 0 ? -1.0 : std::fabs(std::sin(0.3 * i + k) - std::sin(0.3 * j)) + 0.01 * (i - j);
        char field[16];
        std::snprintf(field, sizeof field, "%8.3f", d);
        card += field;
        if (card.size() == 80 || j == i - 1) {
          text += card + "\n";
          card.clear();
        }
      }
    }
  }
  return text;
}

void BM_STEP1(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const int NS = static_cast<int>(state.range(1));
  const std::filesystem::path deck = std::filesystem::temp_directory_path() / "korvex-bench-step1.dek";
  {
    std::ofstream out(deck, std::ios::binary);
    out << deckText(N, NS);
  }
  std::istringstream in;
  std::ostringstream screen;
  auto console = makeConsole(in, screen, false);
  openUnits(*console);  // the report is not open: its records are formatted and dropped
  setSymmetric(N, NS);
  WorkArea area;
  area.allocate();
  for (auto _ : state) {
    state.PauseTiming();
    openDeck(deck.string());
    state.ResumeTiming();
    int IERR = 0;
    STEP1(bindRegions(area), IERR);
    benchmark::DoNotOptimize(area.DIST.data());
  }
  closeUnits();
  std::filesystem::remove(deck);
  state.SetItemsProcessed(state.iterations() * PB.NTOT);
}
BENCHMARK(BM_STEP1)->Args({75, 1})->Args({20, 20})->Args({300, 1})->Args({1000, 1})->Unit(benchmark::kMillisecond);

// A symmetric N x N matrix of positive values with a zero diagonal.
std::vector<float> symmetricMatrix(int N) {
  std::mt19937 gen(17);
  std::uniform_real_distribution<float> value(0.5f, 10.0f);
  std::vector<float> x(static_cast<size_t>(N) * N, 0.0f);
  for (int i = 1; i < N; ++i)
    for (int j = 0; j < i; ++j) x[static_cast<size_t>(j) * N + i] = x[static_cast<size_t>(i) * N + j] = value(gen);
  return x;
}

template <float (*Walk)(const Mat<const float>&, int)>
void BM_additiveConstant(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const std::vector<float> x = symmetricMatrix(N);
  const Mat<const float> X(x.data(), N, N);
  for (auto _ : state) benchmark::DoNotOptimize(Walk(X, N));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(N) * N * (N - 1) / 2);
}
float additiveConstantOneThread(const Mat<const float>& X, int N) { return additiveConstant(X, N); }
BENCHMARK(BM_additiveConstant<additiveConstantOneThread>)
    ->Name("BM_additiveConstant/contiguous")
    ->RangeMultiplier(2)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Arg(700)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_additiveConstant<test::additiveConstantByRows>)
    ->Name("BM_additiveConstant/alongRows")
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Arg(700)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

// symmetricMatrix with every tenth lower cell missing (-1) and flagged in
// the upper triangle, as the completion leaves it before the estimates.
std::vector<float> flaggedMatrix(int N) {
  std::vector<float> x = symmetricMatrix(N);
  int cell = 0;
  for (int j = 0; j < N; ++j)
    for (int i = j + 1; i < N; ++i)
      if (++cell % 10 == 0) x[static_cast<size_t>(j) * N + i] = x[static_cast<size_t>(i) * N + j] = -1.0f;
  return x;
}

template <void (*Walk)(const Mat<float>&, int, double)>
void BM_boundEstimates(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const std::vector<float> flagged = flaggedMatrix(N);
  std::vector<float> x(flagged.size());
  for (auto _ : state) {
    x = flagged;
    Walk(Mat<float>(x.data(), N, N), N, 0.0);
    benchmark::DoNotOptimize(x.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(N) * N * (N - 1) / 20);
}
BENCHMARK(BM_boundEstimates<estimateFromBounds>)
    ->Name("BM_boundEstimates/contiguous")
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_boundEstimates<test::estimateFromBoundsAlongRows>)
    ->Name("BM_boundEstimates/alongRows")
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
