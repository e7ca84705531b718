// The gain of the threads of one run: whole analyses through the library
// (korvex::runDeck, files in memory) with 1 and 8 threads, taken in turn on
// the same deck, and the ratio of the median times (8 threads / 1).
//
//   build/bench_threads            # N = 200 with 50 matrices, N = 5000 with one
//   build/bench_threads --pairs 5  # more paired runs
//
// The decks: symmetric ordinal dissimilarities of N points of a plane
// (F4.1: many ties), 2 dimensions, 30 iterations at most; INDSCAL for
// several matrices, which weigh the axes differently. The machine's load
// average is printed with the ratios: on a shared machine the other
// builds take cores from the threaded runs.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <algorithm>

#include "korvex/korvex.h"
#include "tests/support/plane_deck.h"

namespace {

double seconds(const std::string& deck, int threads, std::string& report) {
  korvex::Options o;
  o.threads = threads;
  o.results = false;
  const auto start = std::chrono::steady_clock::now();
  const korvex::Analysis a = korvex::runDeck(deck, o);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (a.status != 0) {
    std::fprintf(stderr, "bench_threads: the run ended with status %d\n%s", a.status, a.fatal.c_str());
    std::exit(1);
  }
  report = a.report;
  return took.count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

struct Case {
  const char* name;
  int n, ns;
  double target;
};

}  // namespace

int main(int argc, char** argv) {
  int pairs = 3;
  for (int k = 1; k + 1 < argc; ++k)
    if (std::strcmp(argv[k], "--pairs") == 0) pairs = std::max(1, std::atoi(argv[k + 1]));
  std::printf("machine: %u hardware threads; load average before: %s\n", std::thread::hardware_concurrency(),
              loadAverage().c_str());
  std::printf("%-28s %10s %10s %8s %8s  %s\n", "case", "1 thread", "8 threads", "ratio", "target", "same report");
  const Case cases[] = {{"N = 200, 50 matrices", 200, 50, 0.3}, {"N = 5000, one matrix", 5000, 1, 0.5}};
  for (const Case& c : cases) {
    const std::string deck = korvex::test::planeDeck({.n = c.n, .ns = c.ns});
    std::vector<double> one, eight;
    bool same = true;
    for (int p = 0; p < pairs; ++p) {
      std::string r1, r8;
      one.push_back(seconds(deck, 1, r1));
      eight.push_back(seconds(deck, 8, r8));
      same = same && r1 == r8;
    }
    const double m1 = median(one), m8 = median(eight);
    std::printf("%-28s %9.3fs %9.3fs %8.3f %8.2f  %s\n", c.name, m1, m8, m8 / m1, c.target, same ? "yes" : "NO");
    std::fflush(stdout);
  }
  std::printf("load average after: %s\n", loadAverage().c_str());
  return 0;
}
