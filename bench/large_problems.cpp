// Whole runs of large problems through the command-line entry (the deck on
// standard input, the work area as large as the problem needs): symmetric
// ordinal dissimilarities of N points of a plane, NS matrices (simple
// Euclidean for one matrix, INDSCAL for more), 2 dimensions.
//
//   build/bench_large_problems --benchmark_counters_tabular=true
//
// Counters: words, the work area the problem needs (REQUIRED PROBLEM SIZE),
// and status, the run's exit status (0).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "run/MAIN.h"
#include "tests/support/plane_deck.h"

namespace korvex {
namespace {

void LargeProblem(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), ns = static_cast<int>(state.range(1));
  const std::string deck = test::planeDeck({.n = n, .ns = ns});
  std::string pattern = (std::filesystem::temp_directory_path() / "korvex-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::filesystem::path dir = pattern, home = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  RunRequest request;
  request.deck = "-";
  request.quiet = true;
  request.workArea = 2147483647;
  int status = 0;
  for (auto _ : state) {
    std::istringstream in(deck);
    std::ostringstream out;
    status = MAIN(request, in, out, false);
    benchmark::DoNotOptimize(status);
  }
  std::ifstream report(dir / "KORVEX.OUT");
  const std::string text((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
  const size_t at = text.find("REQUIRED PROBLEM SIZE:");
  std::filesystem::current_path(home);
  std::filesystem::remove_all(dir);
  state.counters["words"] = at == std::string::npos ? 0.0 : std::stod(text.substr(at + 22, 12));
  state.counters["status"] = status;
}
BENCHMARK(LargeProblem)
    ->Args({300, 1})
    ->Args({500, 1})
    ->Args({1000, 1})
    ->Args({300, 10})
    ->Args({1000, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace korvex

BENCHMARK_MAIN();
