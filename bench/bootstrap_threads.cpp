// The bootstrap's replicates in threads: 1,000 replicates of a 50-stimulus,
// 10-subject INDSCAL problem (ordinal, 2 dimensions) on one thread and on
// every core, timed in one run, with the ratio of the two times and a check
// that both gave the same replicates.
//
//   build/bench_bootstrap_threads [replicates] [threads]
//
// Prints each time, the ratio (every core / one thread; the target on a
// 15-core machine is at most 1/8) and "same replicates: yes".
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "korvex/stability.h"

namespace {

using namespace korvex;

// N points of a plane on a spiral; subject k weighs the axes w and 2 - w,
// with rounding to one decimal as the data of a survey would have it.
Problem indscalProblem(int n, int subjects) {
  Problem p;
  p.model = Model::SubjectWeights;
  p.level = Level::Ordinal;
  p.maxDimensions = 2;
  std::vector<double> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    x[i] = std::cos(0.7 * i) * (1.0 + 0.05 * i);
    y[i] = std::sin(1.1 * i) * (1.0 + 0.03 * ((i * 7) % 11));
  }
  for (int k = 0; k < subjects; ++k) {
    const double w = 0.3 + 1.4 * k / (subjects - 1);
    Matrix m = Matrix::square(n, std::vector<float>(static_cast<std::size_t>(n) * n, 0.0f));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < i; ++j) {
        const double d = std::sqrt(w * (x[i] - x[j]) * (x[i] - x[j]) + (2.0 - w) * (y[i] - y[j]) * (y[i] - y[j]));
        const double jitter = 0.15 * std::sin(13.0 * i + 7.0 * j + 3.0 * k);
        m.values[static_cast<std::size_t>(i) * n + j] = static_cast<float>(std::round(10.0 * (d + jitter)) / 10.0);
      }
    p.matrices.push_back(m);
  }
  return p;
}

double seconds(const std::chrono::steady_clock::time_point& from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int replicates = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int threads = argc > 2 ? std::atoi(argv[2]) : 0;
  const Problem problem = indscalProblem(50, 10);
  stability::Settings s;
  s.replicates = replicates;
  s.seed = 2027;
  s.threads = 1;
  auto start = std::chrono::steady_clock::now();
  const auto one = stability::bootstrap(problem, s);
  const double tOne = seconds(start);
  s.threads = threads;
  start = std::chrono::steady_clock::now();
  const auto many = stability::bootstrap(problem, s);
  const double tMany = seconds(start);
  bool same = one.replicates.size() == many.replicates.size();
  for (std::size_t r = 0; same && r < one.replicates.size(); ++r)
    same = one.replicates[r].configuration == many.replicates[r].configuration &&
           one.replicates[r].subjectWeights == many.replicates[r].subjectWeights;
  const int cores = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
  std::printf("bootstrap of %d replicates, 50 stimuli, 10 subjects, INDSCAL, 2 dimensions (%d used)\n", replicates,
              many.used);
  std::printf("one thread:        %8.3f s\n", tOne);
  std::printf("%2d threads:        %8.3f s\n", cores, tMany);
  std::printf("ratio (threads/one): %.4f  (1/%.1f)\n", tMany / tOne, tOne / tMany);
  std::printf("same replicates: %s\n", same ? "yes" : "NO");
  return same ? 0 : 1;
}
