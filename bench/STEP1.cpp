// Reading and preparing the data of the largest symmetric problem that fits
// the work area (75 stimuli, one matrix, every tenth cell missing, bound
// estimates on), and of 20 matrices of 20 stimuli. The deck is re-opened
// outside the timed part.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "input/STEP1.h"
#include "core/regions.h"
#include "core/work_area.h"
#include "core/parameters.h"
#include "core/units.h"
#include "tests/support/PROBLEM.h"

namespace {

using namespace korvex;

void setSymmetric(int N, int NS) {
  ParameterBlock p = test::problemBlock({.NROW = N, .NS = NS, .NDTYP = 3, .NWC = 1, .NDIM = 2});
  PB = p;
  POINTERS();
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
BENCHMARK(BM_STEP1)->Args({75, 1})->Args({20, 20})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
