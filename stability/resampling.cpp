// The bootstrap and the jackknife: replicate configurations aligned to the
// solution, and the figures of their spread.
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "stability/replicates.h"

namespace korvex::stability {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The matrices of replicate r, with the resampled subjects when the draw
// is the program's own.
using Sampler = std::function<std::vector<Matrix>(int, std::mt19937_64&, std::vector<int>&)>;

// The check runs when the sampler is made, so it fails once for the whole bootstrap and not in
// each replicate. The sampler holds the problem by reference, so the problem must outlive it.
Sampler subjectSampler(const Problem& problem) {
  if (problem.matrices.size() < 2)
    throw Error("korvex: the bootstrap over subjects needs at least 2 matrices; give a resampler of the raw data");
  return [&problem](int, std::mt19937_64& generator, std::vector<int>& subjects) {
    subjects = resampledSubjects(static_cast<int>(problem.matrices.size()), generator);
    std::vector<Matrix> m;
    // A subject drawn twice contributes its matrix twice; the list 2, 0, 2 gives three matrices,
    // and `subjects` records which weight row belongs to whom.
    for (int s : subjects) m.push_back(problem.matrices[static_cast<std::size_t>(s)]);
    return m;
  };
}

// The replicate's subject weights in the solution's dimensions: dimension
// k is the replicate's order[k] scaled by scales[k], so its weights are
// divided by the square of the scale.
Table alignedWeights(const Table& W, const std::vector<double>& scales, const std::vector<int>& order) {
  // A weight multiplies squared coordinates, so the product stays the same when the weight shrinks
  // by the square of the scale: with scale 2, a weight of 0.8 becomes 0.2, and 4 x 0.2 is 0.8
  // again. The scales must not be zero.
  Table out(W.size(), std::vector<float>(order.size()));
  for (std::size_t j = 0; j < W.size(); ++j)
    for (std::size_t k = 0; k < order.size(); ++k)
      out[j][k] = static_cast<float>(static_cast<double>(W[j][static_cast<std::size_t>(order[k])]) /
                                     (scales[k] * scales[k]));
  return out;
}

// Common to both ways of obtaining the matrices; the sampler is the part that differs. It is
// called from several threads at once when more than one is in use, so it must not change shared
// state without a lock. Each replicate passes through sampling, fitting and alignment to the
// solution, and a failure at either of the first two leaves ok false with a message.
std::vector<BootstrapReplicate> runBootstrap(const Problem& problem, const SolutionResults& solution,
                                             const Sampler& sample, int first, int count, const Settings& settings) {
  checkSettings(settings);
  const Problem base = replicateProblem(problem, static_cast<int>(solution.configuration.front().size()));
  const Freedom freedom = freedomOf(problem.model);
  std::vector<BootstrapReplicate> out(static_cast<std::size_t>(count));
  runTasks(count, settings.threads, [&](int t) {
    BootstrapReplicate& r = out[static_cast<std::size_t>(t)];
    r.index = first + t;
    std::mt19937_64 generator(replicateSeed(settings.seed, r.index));
    Problem p = base;
    try {
      p.matrices = sample(r.index, generator, r.subjects);
    } catch (const std::exception& e) {
      r.error = std::string("korvex: the resampler failed: ") + e.what();
      return;
    }
    ReplicateFit f = fitReplicate(p);
    r.error = std::move(f.error);
    if (!f.ok) return;
    // The alignment pairs the points row by row, so a replicate with another number of points
    // cannot be used.
    if (f.solution.configuration.size() != solution.configuration.size()) {
      r.error = "korvex: the replicate has other points than the solution";
      return;
    }
    r.ok = true;
    r.fit = fitFigures(f.solution);
    std::vector<double> scales;
    std::vector<int> order;
    // align also reports how it scaled and reordered the dimensions; the weights have to follow
    // the same changes, so this comes before they are converted.
    r.configuration = align(f.solution.configuration, solution.configuration, freedom, &scales, &order);
    if (!f.solution.subjectWeights.empty()) r.subjectWeights = alignedWeights(f.solution.subjectWeights, scales, order);
  });
  return out;
}

// Builds the ellipse of one point in the plane of dimensions a and b from its positions in the
// replicates. The list must not be empty, because the centre is divided by its length.
Ellipse ellipseOf(const std::vector<const Table*>& tables, std::size_t i, std::size_t a, std::size_t b, double level) {
  Ellipse e;
  e.stimulus = static_cast<int>(i);
  e.dimensionA = static_cast<int>(a);
  e.dimensionB = static_cast<int>(b);
  const double n = static_cast<double>(tables.size());
  for (const Table* t : tables) {
    e.centreA += static_cast<double>((*t)[i][a]) / n;
    e.centreB += static_cast<double>((*t)[i][b]) / n;
  }
  double saa = 0.0, sab = 0.0, sbb = 0.0;
  for (const Table* t : tables) {
    const double da = static_cast<double>((*t)[i][a]) - e.centreA, db = static_cast<double>((*t)[i][b]) - e.centreB;
    saa += da * da;
    sab += da * db;
    sbb += db * db;
  }
  // With a single table the deviations are zero; dividing by 1 gives a zero covariance instead of
  // 0/0.
  const double d = n > 1.0 ? n - 1.0 : 1.0;
  e.covariance[0][0] = saa / d;
  e.covariance[0][1] = e.covariance[1][0] = sab / d;
  e.covariance[1][1] = sbb / d;
  // half + gap and half - gap are the eigenvalues of the 2 x 2 covariance. Variances 5 and 2 with
  // covariance 2 give half 3.5 and gap 2.5, hence 6 and 1.
  const double half = 0.5 * (e.covariance[0][0] + e.covariance[1][1]);
  const double gap = std::hypot(0.5 * (e.covariance[0][0] - e.covariance[1][1]), e.covariance[0][1]);
  // The level must lie below 1 for the logarithm to be finite; 0.95 gives about 5.99.
  const double radius2 = -2.0 * std::log(1.0 - level);  // chi-square quantile, 2 degrees of freedom
  // Rounding can push the smaller eigenvalue just under zero, where the square root would be NaN,
  // so both are held at 0 or above.
  e.major = std::sqrt(std::max(half + gap, 0.0) * radius2);
  e.minor = std::sqrt(std::max(half - gap, 0.0) * radius2);
  e.angle = 0.5 * std::atan2(2.0 * e.covariance[0][1], e.covariance[0][0] - e.covariance[1][1]);
  // An axis has no direction, so -pi/2 and pi/2 describe the same line; the shift keeps the angle
  // in (-pi/2, pi/2].
  if (e.angle <= -std::numbers::pi / 2) e.angle += std::numbers::pi;
  return e;
}

// Gathers the weights by original subject, not by position in the resample, and takes the middle
// part of each list. A subject drawn twice in one replicate adds two values there.
std::vector<std::vector<Interval>> weightIntervals(const std::vector<BootstrapReplicate>& replicates, int subjects,
                                                   std::size_t p, double level) {
  std::vector<std::vector<std::vector<double>>> values(static_cast<std::size_t>(subjects),
                                                       std::vector<std::vector<double>>(p));
  for (const auto& r : replicates) {
    // Weights can be assigned to subjects only when there is one row per drawn subject; other
    // replicates are passed over.
    if (!r.ok || r.subjectWeights.size() != r.subjects.size()) continue;
    for (std::size_t j = 0; j < r.subjects.size(); ++j)
      for (std::size_t k = 0; k < p; ++k)
        values[static_cast<std::size_t>(r.subjects[j])][k].push_back(static_cast<double>(r.subjectWeights[j][k]));
  }
  std::vector<std::vector<Interval>> out(static_cast<std::size_t>(subjects), std::vector<Interval>(p));
  for (std::size_t s = 0; s < out.size(); ++s)
    for (std::size_t k = 0; k < p; ++k) {
      auto& v = values[s][k];
      // A subject that no usable replicate drew has no values, and quantileOf needs at least one,
      // so its interval is NaN.
      if (v.empty()) {
        out[s][k] = {kNaN, kNaN};
        continue;
      }
      std::sort(v.begin(), v.end());
      // The rest of the level is split evenly between the tails: 0.95 takes the quantiles at 0.025
      // and 0.975.
      out[s][k] = {quantileOf(v, (1.0 - level) / 2.0), quantileOf(v, (1.0 + level) / 2.0)};
    }
  return out;
}

}  // namespace

// Draws with replacement, as many as there are subjects, so some can repeat and others be absent.
std::vector<int> resampledSubjects(int subjects, std::mt19937_64& generator) {
  std::vector<int> s(static_cast<std::size_t>(subjects));
  for (int& v : s) v = static_cast<int>(uniformIndex(generator, static_cast<std::uint64_t>(subjects)));
  return s;
}

std::vector<BootstrapReplicate> bootstrapReplicates(const Problem& problem, const SolutionResults& solution,
                                                    const Resampler& resample, int first, int count,
                                                    const Settings& settings) {
  if (first < 0 || count < 0) throw Error("korvex: the replicates' first index and count must not be negative");
  if (solution.configuration.empty()) throw Error("korvex: the solution has no configuration to align to");
  // An empty resampler selects the draw over subjects. A given one leaves the list of subjects
  // empty, since what it drew is not known here, and so its replicates yield no weight intervals.
  const Sampler sample = resample ? Sampler([&resample](int, std::mt19937_64& g, std::vector<int>&) {
    return resample(g);
  })
                                  : subjectSampler(problem);
  return runBootstrap(problem, solution, sample, first, count, settings);
}

std::vector<BootstrapReplicate> bootstrapReplicates(const Problem& problem, const SolutionResults& solution,
                                                    const std::vector<std::vector<Matrix>>& samples, int first,
                                                    const Settings& settings) {
  if (first < 0) throw Error("korvex: the replicates' first index must not be negative");
  if (solution.configuration.empty()) throw Error("korvex: the solution has no configuration to align to");
  const Sampler sample = [&samples, first](int r, std::mt19937_64&, std::vector<int>&) {
    // The samples belong to the block that starts at `first`: with first = 10, replicate 12 takes
    // samples[2].
    return samples[static_cast<std::size_t>(r - first)];
  };
  return runBootstrap(problem, solution, sample, first, static_cast<int>(samples.size()), settings);
}

// Summarizes the successful replicates, which are already aligned to the solution. Their mean is
// therefore a plain average, with no further alignment to it. Failed replicates stay in the
// returned list but do not enter the figures.
BootstrapResult summarizeBootstrap(const Problem& problem, const SolutionResults& solution,
                                   std::vector<BootstrapReplicate> replicates, double level) {
  BootstrapResult b;
  b.observed = fitFigures(solution);
  b.solution = solution.configuration;
  b.level = level;
  const std::size_t n = b.solution.size(), p = n > 0 ? b.solution.front().size() : 0;
  std::vector<const Table*> used;
  for (const auto& r : replicates)
    if (r.ok) used.push_back(&r.configuration);
  b.used = static_cast<int>(used.size());
  b.mean.assign(n, std::vector<float>(p, 0.0f));
  b.sd.assign(n, std::vector<float>(p, 0.0f));
  // The mean is accumulated in double and narrowed to float for the result alone, so the
  // deviations below do not carry the rounding.
  std::vector<std::vector<double>> mean(n, std::vector<double>(p, 0.0));
  for (const Table* t : used)
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t k = 0; k < p; ++k) mean[i][k] += static_cast<double>((*t)[i][k]) / static_cast<double>(used.size());
  double spread = 0.0, total = 0.0;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < p; ++k) {
      double squares = 0.0;
      for (const Table* t : used) {
        const double v = static_cast<double>((*t)[i][k]);
        squares += (v - mean[i][k]) * (v - mean[i][k]);
        total += v * v;
      }
      spread += squares;
      b.mean[i][k] = static_cast<float>(mean[i][k]);
      b.sd[i][k] = static_cast<float>(used.size() > 1 ? std::sqrt(squares / static_cast<double>(used.size() - 1)) : 0.0);
    }
  // One minus the share of the replicates' total squares that lies around their means: a spread of
  // 5 in a total of 100 gives 0.95. With no usable replicate the total is 0 and the figure is NaN.
  b.stability = total > 0.0 ? 1.0 - spread / total : kNaN;
  b.covariances.assign(n, std::vector<std::vector<double>>(p, std::vector<double>(p, 0.0)));
  const double denominator = used.size() > 1 ? static_cast<double>(used.size() - 1) : 1.0;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t a = 0; a < p; ++a)
      for (std::size_t c = 0; c < p; ++c) {
        double sum = 0.0;
        for (const Table* t : used)
          sum += (static_cast<double>((*t)[i][a]) - mean[i][a]) * (static_cast<double>((*t)[i][c]) - mean[i][c]);
        // Uses the same divisor as the standard deviations, so a diagonal entry is the square of
        // the matching sd up to rounding.
        b.covariances[i][a][c] = sum / denominator;
      }
  // One ellipse per point and pair of dimensions: 3 dimensions give 3 per point, and 1 dimension
  // gives none. Without usable replicates there is no centre to compute.
  if (!used.empty())
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t a = 0; a < p; ++a)
        for (std::size_t c = a + 1; c < p; ++c) b.ellipses.push_back(ellipseOf(used, i, a, c, level));
  bool subjects = false;
  // Intervals need both the drawn subjects and their weights, which depends on the sampler and on
  // the model.
  for (const auto& r : replicates) subjects = subjects || (!r.subjects.empty() && !r.subjectWeights.empty());
  if (subjects) b.weightIntervals = weightIntervals(replicates, static_cast<int>(problem.matrices.size()), p, level);
  b.replicates = std::move(replicates);
  return b;
}

BootstrapResult bootstrap(const Problem& problem, const Resampler& resample, const Settings& settings) {
  const Observed o = observe(problem, settings);
  return summarizeBootstrap(problem, o.solution(),
                            bootstrapReplicates(problem, o.solution(), resample, 0, settings.replicates, settings),
                            settings.level);
}

BootstrapResult bootstrap(const Problem& problem, const Settings& settings) {
  // The empty resampler makes bootstrapReplicates draw subjects.
  return bootstrap(problem, Resampler(), settings);
}

BootstrapResult bootstrap(const Problem& problem, const std::vector<std::vector<Matrix>>& samples,
                          const Settings& settings) {
  // Checked before the observed fit, so that no fit is spent on an empty request. Here the number
  // of samples sets the number of replicates, and Settings::replicates does not.
  if (samples.empty()) throw Error("korvex: the bootstrap needs at least one replicate's matrices");
  const Observed o = observe(problem, settings);
  return summarizeBootstrap(problem, o.solution(), bootstrapReplicates(problem, o.solution(), samples, 0, settings),
                            settings.level);
}

}  // namespace korvex::stability
