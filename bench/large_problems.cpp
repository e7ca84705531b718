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

namespace korvex {
namespace {

std::string i4(std::initializer_list<int> fields) {
  std::string card;
  for (const int v : fields) {
    char f[8];
    std::snprintf(f, sizeof f, "%4d", v);
    card += v == 0 ? std::string(4, ' ') : std::string(f);
  }
  return card;
}

// Matrix k weighs the two axes differently, so the weighted model has
// something to find; the data are rounded to F4.1 (few tie blocks).
std::string planeDeck(int n, int ns) {
  std::ostringstream d;
  d << n << " POINTS OF A PLANE, " << ns << " MATRICES\n"
    << i4({n, n, ns, 3, 0, 1, 1, 1, 0}) << "  0.0000\n"
    << i4({ns > 1 ? 1 : 0, 2, 2, 0, 30}) << "  0.0010  0.0050\n"
    << i4({0, 0, 0, 1}) << "\n(20F4.1)\n";
  std::uint32_t seed = 12345;
  auto uniform = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / 16777216.0 * 2.0 - 1.0;
  };
  std::vector<double> x(n), y(n);
  for (int i = 0; i < n; ++i) {
    x[i] = uniform();
    y[i] = uniform();
  }
  for (int k = 0; k < ns; ++k) {
    const double wx = 1.0 + 0.1 * k, wy = 1.0 - 0.05 * k;
    for (int i = 1; i < n; ++i) {
      for (int j = 0; j < i; ++j) {
        char f[8];
        const double dx = x[i] - x[j], dy = y[i] - y[j];
        std::snprintf(f, sizeof f, "%4.1f", std::sqrt(wx * dx * dx + wy * dy * dy));
        d << f;
        if ((j + 1) % 20 == 0 || j + 1 == i) d << '\n';
      }
    }
  }
  d << "END\n";
  return d.str();
}

void LargeProblem(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), ns = static_cast<int>(state.range(1));
  const std::string deck = planeDeck(n, ns);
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
