// The machinery every stability analysis shares: the random numbers of a
// replicate, the threads that run replicates, the observed fit and the
// summary of a list of figures.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "korvex/stability.h"

namespace korvex::stability {

// A uniform integer in [0, n) (n >= 1) from the generator, by rejection of
// the top partial block: the same number on every implementation.
std::uint64_t uniformIndex(std::mt19937_64& generator, std::uint64_t n);
// A uniform number in (0, 1): the top 53 bits of one draw, offset by half a
// unit so that neither end occurs.
double uniformOpen(std::mt19937_64& generator);
// Fisher-Yates shuffle of `cells` with uniformIndex.
void shuffle(std::vector<float>& cells, std::mt19937_64& generator);

// The thread count a setting means: threads, or every core for 0, never
// more than the tasks.
int threadCount(int threads, int tasks);
// Calls task(i) for i = 0 ... count - 1 on `threads` threads; the tasks
// share nothing but their index. An exception a task lets out is rethrown
// after every task has run (that of the lowest index).
void runTasks(int count, int threads, const std::function<void(int)>& task);

// Refuses settings outside their ranges (Error naming the setting).
void checkSettings(const Settings& settings);

// The chosen dimensionality: Settings::dimensions or the problem's maximum.
int dimensionsOf(const Problem& problem, const Settings& settings);

// The fit of one replicate's problem at its one dimensionality: the
// solution, or the message of its error.
struct ReplicateFit {
  bool ok = false;
  std::string error;
  SolutionResults solution;
};
ReplicateFit fitReplicate(const Problem& replicate);

// The quantiles, mean, sd and percentile of `values` (NaN-free) against the
// observed value.
Distribution distributionOf(std::vector<double> values, double observed);
// The type-7 quantile of sorted values (at least one) at probability p.
double quantileOf(const std::vector<double>& sorted, double p);

}  // namespace korvex::stability
