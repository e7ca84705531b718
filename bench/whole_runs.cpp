// Whole runs of the program as a process, for decks of N = 50 ... 1000
// stimuli, one or four matrices, ordinal or ratio data, 2 dimensions,
// default settings and no listings; and the 50-stimulus ordinal deck with
// its listings and plots, 3 then 2 dimensions. Each case writes its deck into
// a temporary folder of its own and runs the executable there; the time of
// a run is the wall time of the process on one thread (bench_threads
// measures the threads), and per_iteration divides it by the iterations of
// the run's histories.
//
//   bench_whole_runs --benchmark_counters_tabular=true
//   bench_whole_runs --benchmark_filter='Ordinal/.*/1$' --benchmark_repetitions=5
//
// With KORVEX_KEEP_RUNS set, the folders (deck, report) stay for inspection.
//
// The data come exactly from a known configuration: N points in two
// dimensions drawn by a fixed congruential generator, subject weights
// 1 + 0.25 (m - 1) a for matrix m and dimension a, and each distance times a
// small deterministic disturbance in [0.95, 1.05]. Ratio decks list the
// distances (F9.6); ordinal decks list their ranks within each matrix as
// integers (F9.0), so that no two cells tie and the tie-block table of the
// default size always suffices.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct DeckShape {
  int N = 50;
  int NS = 1;
  bool ordinal = true;
  bool listed = false;  // listings and plots, 3 then 2 dimensions
};

std::string card(const char* format, auto... values) {
  char line[96];
  std::snprintf(line, sizeof line, format, values...);
  return line;
}

// Distances of the known model for every matrix, as the cells run (lower
// triangle row by row, matrix after matrix).
std::vector<std::vector<double>> modelDistances(const DeckShape& d) {
  std::uint32_t seed = 2024u;
  auto uniform = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / 16777216.0;
  };
  std::vector<double> x(2 * static_cast<std::size_t>(d.N));
  for (double& v : x) v = 2.0 * uniform() - 1.0;
  std::vector<std::vector<double>> matrices(d.NS);
  for (int m = 0; m < d.NS; ++m)
    for (int i = 1; i < d.N; ++i)
      for (int j = 0; j < i; ++j) {
        double s = 0.0;
        for (int a = 0; a < 2; ++a) {
          const double diff = x[2 * i + a] - x[2 * j + a];
          s += (1.0 + 0.25 * m * (a + 1)) * diff * diff;
        }
        matrices[m].push_back(std::sqrt(s) * (0.95 + 0.1 * uniform()));
      }
  return matrices;
}

// Ranks 1 ... n of the values (no two equal ranks).
std::vector<double> ranks(const std::vector<double>& v) {
  std::vector<std::size_t> order(v.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&v](std::size_t a, std::size_t b) { return v[a] < v[b]; });
  std::vector<double> r(v.size());
  for (std::size_t k = 0; k < order.size(); ++k) r[order[k]] = static_cast<double>(k + 1);
  return r;
}

std::string deckText(const DeckShape& d) {
  std::ostringstream out;
  out << card("WHOLE-RUN SERIES: %d STIMULI, %d MATRICES, %s", d.N, d.NS, d.ordinal ? "ORDINAL" : "RATIO") << '\n';
  out << card("%4d%4d%4d%4d%4d%4d%4d%4d%4d%8.4f", d.N, d.N, d.NS, d.ordinal ? 3 : 1, 0, 1, 1, 1, 0, 0.0) << '\n';
  out << card("%4d%4d%4d%4d%4d%8.4f%8.4f%4d", d.NS > 1 ? 1 : 0, d.listed ? 3 : 2, 2, 0, 0, 0.0, 0.0, 0) << '\n';
  const int show = d.listed ? 1 : 0;
  out << card("%4d%4d%4d%4d%4d%4d%4d%4d%4d%4d%4d", show, show, 0, 0, 0, 0, 0, 0, 0, 0, 0) << '\n';
  out << (d.ordinal ? "(10F9.0)" : "(10F9.6)") << '\n';
  for (const std::vector<double>& distances : modelDistances(d)) {
    const std::vector<double> values = d.ordinal ? ranks(distances) : distances;
    std::size_t k = 0;
    for (int i = 1; i < d.N; ++i) {
      std::string line;
      for (int j = 0; j < i; ++j) {
        line += card(d.ordinal ? "%9.0f" : "%9.6f", values[k++]);
        if ((j + 1) % 10 == 0 || j + 1 == i) {
          out << line << '\n';
          line.clear();
        }
      }
    }
  }
  out << "END\n";
  return out.str();
}

// A temporary folder of its own, removed at the end unless KORVEX_KEEP_RUNS.
struct RunFolder {
  fs::path path;
  RunFolder() {
    std::string pattern = (fs::temp_directory_path() / "korvex-runs-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~RunFolder() {
    if (!path.empty() && std::getenv("KORVEX_KEEP_RUNS") == nullptr) fs::remove_all(path);
  }
};

// Runs the executable on deck.dek in dir; returns the exit status (-1 when
// it could not be started or did not exit).
int runProcess(const fs::path& dir, long workArea) {
  const std::string exe = KORVEX_EXE;
  const std::string words = std::to_string(workArea);
  const std::string deck = (dir / "deck.dek").string(), report = (dir / "deck.out").string();
  std::vector<std::string> args = {exe, "-q", "--threads", "1", "-w", words, deck, report};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  const int started = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The iterations listed in the report's histories: lines of an iteration
// number and an SSTRESS of five decimals.
int historyIterations(const fs::path& report) {
  std::ifstream in(report);
  static const std::regex line(R"(^ {5,}[0-9]+ {5,}[0-9]\.[0-9]{5}( .*)?$)");
  int n = 0;
  for (std::string s; std::getline(in, s);) n += std::regex_match(s, line) ? 1 : 0;
  return n;
}

// The work area a deck needs, generously: about 12 words a cell.
long workAreaFor(const DeckShape& d) {
  const long cells = static_cast<long>(d.NS) * d.N * (d.N - 1) / 2;
  return 12 * cells + 200000;
}

void wholeRun(benchmark::State& state, const DeckShape& d) {
  RunFolder folder;
  if (folder.path.empty()) {
    state.SkipWithError("cannot make a temporary folder");
    return;
  }
  std::ofstream(folder.path / "deck.dek") << deckText(d);
  int status = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    status = runProcess(folder.path, workAreaFor(d));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    seconds += took.count();
    if (status != 0) {
      state.SkipWithError(("the run ended with status " + std::to_string(status)).c_str());
      return;
    }
  }
  const int iterations = historyIterations(folder.path / "deck.out");
  state.counters["N"] = d.N;
  state.counters["iterations"] = iterations;
  const double perRun = seconds / static_cast<double>(state.iterations());
  state.counters["ms_per_iteration"] = iterations > 0 ? 1e3 * perRun / iterations : 0.0;
}

void Ordinal(benchmark::State& state) {
  wholeRun(state, {.N = static_cast<int>(state.range(0)), .NS = static_cast<int>(state.range(1)), .ordinal = true});
}
void Ratio(benchmark::State& state) {
  wholeRun(state, {.N = static_cast<int>(state.range(0)), .NS = static_cast<int>(state.range(1)), .ordinal = false});
}
void OrdinalListed(benchmark::State& state) {
  wholeRun(state, {.N = static_cast<int>(state.range(0)), .NS = 1, .ordinal = true, .listed = true});
}

void Series(benchmark::internal::Benchmark* b) {
  for (int NS : {1, 4})
    for (int N : {50, 100, 200, 400, 800, 1000}) b->Args({N, NS});
}
BENCHMARK(Ordinal)->Apply(Series)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Ratio)->Apply(Series)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OrdinalListed)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
