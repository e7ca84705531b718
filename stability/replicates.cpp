/*
 * Runs many fits of altered problems side by side and makes the results independent of the number
 * of threads. An analysis first fits the problem as given at one dimensionality, then hands
 * numbered tasks to a pool; a task seeds its own generator from the run's seed and its index, and
 * fits its variant on a single thread. Expected failures of a fit are kept as text in its result,
 * while other exceptions wait until the pool has finished. The figures of the fits that remain are
 * then sorted and reduced to quantiles, mean, spread and the place of the observed value among
 * them.
 */
#include "stability/replicates.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <thread>
#include <utility>

namespace korvex::stability {

namespace {

// splitmix64: one step from a state to a well-mixed output.
std::uint64_t splitmix64(std::uint64_t state) {
  // Unsigned arithmetic wraps modulo 2^64, which the mixing relies on. Each step can be undone, so
  // different states give different outputs.
  std::uint64_t z = state + 0x9E3779B97F4A7C15ULL;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

// The seed is mixed before the index is combined with it. With a bare exclusive or, seed 1 with
// replicate 2 and seed 2 with replicate 1 would both give 3 and share their random numbers.
std::uint64_t replicateSeed(std::uint64_t seed, int replicate) {
  return splitmix64(splitmix64(seed) ^ static_cast<std::uint64_t>(replicate));
}

std::uint64_t uniformIndex(std::mt19937_64& generator, std::uint64_t n) {
  // The largest multiple of n that fits: draws at or above it are refused.
  const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint64_t>::max() % n;
  for (;;) {
    const std::uint64_t x = generator();
    if (x < limit) return x % n;
  }
}

double uniformOpen(std::mt19937_64& generator) {
  return (static_cast<double>(generator() >> 11) + 0.5) * 0x1.0p-53;
}

void shuffle(std::vector<float>& cells, std::mt19937_64& generator) {
  // Goes from the last cell down, swapping it with one at or before it; an empty or single-cell
  // list draws nothing. The standard library's own shuffle may differ between implementations,
  // which would change the replicates of a seed.
  for (std::size_t i = cells.size(); i > 1; --i) std::swap(cells[i - 1], cells[uniformIndex(generator, i)]);
}

int threadCount(int threads, int tasks) {
  int n = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency may return 0, which the lower bound raises to 1. The upper bound is kept
  // at 1 or more because clamp needs its bounds in order; 8 threads for 3 tasks become 3.
  return std::clamp(n, 1, std::max(tasks, 1));
}

void runTasks(int count, int threads, const std::function<void(int)>& task) {
  const int n = threadCount(threads, count);
  std::atomic<int> next{0};
  // An exception that escapes a task (memory exhausted, say) must not end
  // the process from a thread: the one of the lowest task is rethrown once
  // every thread has finished, whatever the thread count.
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(std::max(count, 0)));
  auto worker = [&] {
    // The atomic counter gives out each index once, so a slot of `failures` has one writer and
    // needs no lock. A thread whose task threw carries on with the next index.
    for (int i = next++; i < count; i = next++) {
      try {
        task(i);
      } catch (...) {
        failures[static_cast<std::size_t>(i)] = std::current_exception();
      }
    }
  };
  if (n == 1) {
    worker();
  } else {
    // The jthreads join when the pool goes out of scope at the end of this block, so the failures
    // are read after the last task has ended.
    std::vector<std::jthread> pool;
    pool.reserve(static_cast<std::size_t>(n));
    for (int t = 0; t < n; ++t) pool.emplace_back(worker);
  }
  for (const auto& f : failures)
    if (f) std::rethrow_exception(f);
}

void checkSettings(const Settings& s) {
  if (s.replicates < 1) throw Error("korvex: the number of replicates must be at least 1");
  if (s.threads < 0) throw Error("korvex: the thread count must be 0 (every core) or positive");
  if (s.dimensions < 0 || s.dimensions > 6) throw Error("korvex: the dimensionality must be 0 (the maximum) or 1 ... 6");
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  if (!(s.level > 0.0 && s.level < 1.0)) throw Error("korvex: the confidence level must lie strictly between 0 and 1");
}

int dimensionsOf(const Problem& problem, const Settings& settings) {
  return settings.dimensions > 0 ? settings.dimensions : problem.maxDimensions;
}

FitFigures fitFigures(const SolutionResults& solution) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A figure the fit did not produce becomes NaN, which later summaries can recognise and leave
  // out.
  return {solution.finalSstress.value_or(nan), solution.overall ? solution.overall->stress : nan};
}

Problem replicateProblem(const Problem& problem, int dimensions) {
  Problem p = problem;
  // A start given per solution keeps the table of the chosen one.
  for (auto* start : {&p.configuration, &p.columnConfiguration, &p.subjectWeights, &p.stimulusWeights}) {
    if (!*start || (*start)->tables.size() <= 1) continue;
    // Tables given per solution run from the highest dimensionality down: with a maximum of 4, the
    // table for 2 dimensions is at index 2. The original problem's maximum is used here, before
    // the copy's is overwritten.
    const auto at = static_cast<std::size_t>(problem.maxDimensions - dimensions);
    if (at < (*start)->tables.size()) (*start)->tables = {(*start)->tables[at]};
  }
  p.maxDimensions = p.minDimensions = dimensions;
  p.listData = p.plots = p.punch = false;
  return p;
}

ReplicateFit fitReplicate(const Problem& replicate) {
  ReplicateFit r;
  try {
    // The replicates run side by side in threads of their own: each fit on
    // one thread (the same bytes as any other count).
    Options one;
    one.threads = 1;
    Analysis a = fit(replicate, one);
    auto& solutions = a.problems.front().solutions;
    if (solutions.empty() || solutions.front().configuration.empty()) {
      r.error = "korvex: the replicate's solution was abandoned";
      return r;
    }
    r.solution = std::move(solutions.front());
    r.ok = true;
  } catch (const Error& e) {
    r.error = e.what();
  }
  return r;
}

// Needs an Observed filled by observe, which refuses an empty list of solutions. The reference
// points into the Observed and lasts no longer than it.
const SolutionResults& Observed::solution() const { return analysis.problem().solutions.front(); }

Observed observe(const Problem& problem, const Settings& settings) {
  checkSettings(settings);
  Observed o;
  o.dimensions = dimensionsOf(problem, settings);
  o.analysis = fit(replicateProblem(problem, o.dimensions));
  const auto& solutions = o.analysis.problem().solutions;
  if (solutions.empty() || solutions.front().configuration.empty())
    throw Error("korvex: the observed solution in " + std::to_string(o.dimensions) +
                " dimensions was abandoned: there is nothing to assess");
  return o;
}

double quantileOf(const std::vector<double>& sorted, double p) {
  // Interpolates between neighbours: for 1, 2, 3, 4 and p = 0.25, h is 0.75 and the result 1.75.
  // At p = 1 there is no upper neighbour, so hi stays on the last value.
  const double h = (static_cast<double>(sorted.size()) - 1.0) * p;
  const auto lo = static_cast<std::size_t>(std::floor(h));
  const std::size_t hi = std::min(lo + 1, sorted.size() - 1);
  return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[hi] - sorted[lo]);
}

Distribution distributionOf(std::vector<double> values, double observed) {
  Distribution d;
  d.probabilities = {0.01, 0.05, 0.10, 0.25, 0.50, 0.75, 0.90, 0.95, 0.99};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  if (values.empty()) {
    d.quantiles.assign(d.probabilities.size(), nan);
    d.mean = d.sd = d.percentile = nan;
    return d;
  }
  std::sort(values.begin(), values.end());
  for (double p : d.probabilities) d.quantiles.push_back(quantileOf(values, p));
  double sum = 0.0;
  for (double v : values) sum += v;
  d.mean = sum / static_cast<double>(values.size());
  double squares = 0.0;
  for (double v : values) squares += (v - d.mean) * (v - d.mean);
  d.sd = values.size() > 1 ? std::sqrt(squares / static_cast<double>(values.size() - 1)) : 0.0;
  // Needs the sorted order from above. Values equal to the observed one are counted: 1, 2, 2, 4
  // with 2 observed gives 3 of 4, or 75.
  const auto atMost = std::upper_bound(values.begin(), values.end(), observed) - values.begin();
  d.percentile = 100.0 * static_cast<double>(atMost) / static_cast<double>(values.size());
  return d;
}

}  // namespace korvex::stability
