// How far to trust a fitted configuration: random-data norms, a permutation
// test, the bootstrap and the jackknife of a problem given as values.
//
//   #include <korvex/stability.h>
//
//   korvex::Problem p = ...;                       // as for korvex::fit
//   korvex::stability::Settings s;
//   s.replicates = 999;
//   s.seed = 42;
//   const auto test = korvex::stability::permutationTest(p, s);
//   if (test.pValue < 0.01) ...
//   const auto boot = korvex::stability::bootstrap(p, s);  // several matrices
//
// Every analysis fits the problem once at the chosen dimensionality alone
// (Settings::dimensions; the observed fit) and then R replicates, each a
// problem of its own fitted by korvex::fit with the same parameters, also at
// that dimensionality alone, so the observed fit and the replicates are
// made alike. The listings, plots and punch files are turned off.
//
// Threads and seeds: replicates run in Settings::threads threads (0: every
// core). Replicate r draws its random numbers from its own generator,
// seeded by replicateSeed(seed, r) (splitmix64 of the master seed and r),
// and every random choice uses the library's own integer arithmetic on that
// generator (no distribution of the standard library, whose results differ
// between implementations). So the replicates, and every figure made from
// them, are the same numbers for any thread count, on any machine, and when
// the replicates are computed in pieces (the *Replicates functions, for
// running pieces as tasks elsewhere) and summarized together.
//
// Failed replicates: a replicate whose fit ends with an error (a fatal error
// of the analysis, e.g. data that leave no variance) is kept with ok false
// and its message, and left out of every summary figure; the summaries say
// how many were used.
//
// Errors: korvex::Error for bad settings (before any work) or a problem the
// analysis cannot use (see each function); the observed fit's own errors as
// korvex::fit throws them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "korvex/korvex.h"

namespace korvex::stability {

struct Settings {
  int replicates = 1000;    // R >= 1
  std::uint64_t seed = 0;   // the master seed
  int threads = 0;          // >= 0; 0: every core (std::thread::hardware_concurrency)
  int dimensions = 0;       // the solution analysed; 0: the problem's maxDimensions
  double level = 0.95;      // confidence level of ellipses and intervals, in (0, 1)
};

// The seed of replicate r's generator (std::mt19937_64): two splitmix64
// steps over the master seed and r, so neighbouring replicates and seeds
// give unrelated streams.
KORVEX_API std::uint64_t replicateSeed(std::uint64_t seed, int replicate);

// The fit figures of one solution: its final SSTRESS and Kruskal's stress
// (1) of the whole data as listed (the overall figure; NaN when the solution
// has none, as an abandoned one).
struct FitFigures {
  float sstress = 0.0f;
  float stress = 0.0f;
};
KORVEX_API FitFigures fitFigures(const SolutionResults& solution);

// The replicate of one random-data or permutation analysis.
struct FitReplicate {
  int index = 0;
  bool ok = false;
  std::string error;  // the message of a failed fit
  FitFigures fit;
};

// Quantiles (type 7: linear interpolation between order statistics, as R's
// default) of the replicates' figures.
struct Distribution {
  std::vector<double> probabilities;  // 0.01, 0.05, 0.10, 0.25, 0.50, 0.75, 0.90, 0.95, 0.99
  std::vector<double> quantiles;      // one per probability
  double mean = 0.0;
  double sd = 0.0;
  // Percent of the replicates whose figure is at most the observed one
  // (0: the observed fit is better than every replicate).
  double percentile = 0.0;
};

// ---------------------------------------------------------------------------
// Random data
// ---------------------------------------------------------------------------
// Random data of the problem's shape. Only data cells change: the cells the
// fit uses (symmetric: the strict lower triangle; square: the cells off the
// diagonal; rectangular: every cell) that are present (not NaN, not below
// the cutoff); missing cells and the diagonal stay as they are.
enum class RandomData {
  // The present cells shuffled within each partition of the problem's
  // conditionality (a matrix; a row of a matrix; the whole data).
  PermutedWithinPartitions,
  // The present cells shuffled within each matrix (within each row of
  // rectangular data, which are always compared within rows).
  PermutedWithinMatrices,
  // Every present cell an independent uniform number on (0, 1): random
  // dissimilarities (or similarities) as the classical random-stress
  // tables use them.
  Uniform,
};

// The random problem of one replicate: the problem with its data replaced
// as `kind` says, drawn from `generator`.
KORVEX_API Problem randomProblem(const Problem& problem, RandomData kind, std::mt19937_64& generator);

struct NormsResult {
  FitFigures observed;
  RandomData kind = RandomData::PermutedWithinPartitions;
  int used = 0;  // replicates that fitted
  Distribution sstress, stress;
  std::vector<FitReplicate> replicates;
};

// Random-data norms: R replicates of random data of the problem's shape,
// level, conditionality and model, with the quantiles of their SSTRESS and
// stress and the percentile at which the observed fit stands.
KORVEX_API NormsResult randomNorms(const Problem& problem, RandomData kind, const Settings& settings = {});

// ---------------------------------------------------------------------------
// Permutation test
// ---------------------------------------------------------------------------
struct PermutationResult {
  FitFigures observed;
  int used = 0;
  // (1 + replicates whose stress is at most the observed) / (1 + used): the
  // chance of a fit as good as the observed one when the data carry no
  // structure beyond their values' distribution within each matrix.
  double pValue = 1.0;
  std::vector<FitReplicate> replicates;
};

// Replicates whose data are permuted within each matrix (rectangular data:
// within each row).
KORVEX_API PermutationResult permutationTest(const Problem& problem, const Settings& settings = {});

// The replicates first ... first + count - 1 of a random-data analysis (a
// piece of randomNorms or, with PermutedWithinMatrices, of permutationTest),
// and the summaries of replicates computed in pieces (in any order; the
// observed fit is that of the whole analysis).
KORVEX_API std::vector<FitReplicate> fitReplicates(const Problem& problem, RandomData kind, int first, int count,
                                                   const Settings& settings = {});
KORVEX_API NormsResult summarizeNorms(FitFigures observed, RandomData kind, std::vector<FitReplicate> replicates);
KORVEX_API PermutationResult summarizePermutations(FitFigures observed, std::vector<FitReplicate> replicates);

// ---------------------------------------------------------------------------
// Bootstrap
// ---------------------------------------------------------------------------
// A replicate's data: the matrices of one bootstrap sample, of the shape of
// the problem's matrices, drawn from the generator it is given. Called from
// several threads at once (each with its own generator): it must not change
// shared state.
using Resampler = std::function<std::vector<Matrix>(std::mt19937_64&)>;

// The subjects (matrices, 0-based) of one bootstrap sample of `subjects`
// drawn with replacement from `generator`, as the subject bootstrap draws
// them.
KORVEX_API std::vector<int> resampledSubjects(int subjects, std::mt19937_64& generator);

// The confidence ellipse of one stimulus in the plane of two dimensions:
// centre (the mean of the aligned replicates), the 2 x 2 covariance of the
// replicates' coordinates, and the semi-axes and angle of the region that
// holds the chosen level of a normal law of that covariance (radius the
// square root of the chi-square quantile with 2 degrees of freedom,
// -2 ln(1 - level)).
struct Ellipse {
  int stimulus = 0;          // 0-based point index in the configuration's order
  int dimensionA = 0;        // 0-based
  int dimensionB = 1;
  double centreA = 0.0, centreB = 0.0;
  double covariance[2][2] = {{0.0, 0.0}, {0.0, 0.0}};
  double major = 0.0, minor = 0.0;  // semi-axes, major >= minor
  double angle = 0.0;               // of the major axis from dimension A towards B, radians in (-pi/2, pi/2]
};

struct BootstrapReplicate {
  int index = 0;
  bool ok = false;
  std::string error;
  FitFigures fit;
  std::vector<int> subjects;  // the resampled subjects (0-based), empty for a caller's resampler
  Table configuration;        // aligned to the solution, points x dimensions
  Table subjectWeights;       // aligned, one row per matrix of the replicate (weighted models)
};

struct Interval {
  double lower = 0.0, upper = 0.0;  // NaN when no replicate holds the subject
};

struct BootstrapResult {
  FitFigures observed;
  Table solution;  // the observed configuration the replicates are aligned to
  int used = 0;
  double level = 0.95;
  // 1 - sum_r ||X_r - Xbar||^2 / sum_r ||X_r||^2 over the aligned
  // replicates X_r and their mean Xbar: 1 when every replicate is the same
  // configuration.
  double stability = 0.0;
  Table mean;                        // Xbar, points x dimensions
  Table sd;                          // each coordinate's standard deviation over the replicates
  std::vector<Ellipse> ellipses;     // per stimulus and pair of dimensions (A < B), stimulus-major
  // Each stimulus's covariance of its aligned coordinates over the
  // replicates: stimuli x dimensions x dimensions (the ellipses' 2 x 2
  // blocks are taken from it).
  std::vector<std::vector<std::vector<double>>> covariances;
  // Percentile intervals of the subject weights (weighted models with
  // resampled subjects): subjects x dimensions, from every appearance of the
  // subject in a replicate.
  std::vector<std::vector<Interval>> weightIntervals;
  std::vector<BootstrapReplicate> replicates;
};

// The bootstrap over subjects: each replicate's matrices are the problem's
// drawn with replacement (Error for fewer than 2 matrices).
KORVEX_API BootstrapResult bootstrap(const Problem& problem, const Settings& settings = {});
// The bootstrap of a caller's resampling (e.g. rows of the raw data from
// which the dissimilarities are derived).
KORVEX_API BootstrapResult bootstrap(const Problem& problem, const Resampler& resample,
                                     const Settings& settings = {});
// The bootstrap of precomputed replicates: each entry the matrices of one
// replicate (Settings::replicates is ignored; seeds are not used).
KORVEX_API BootstrapResult bootstrap(const Problem& problem, const std::vector<std::vector<Matrix>>& samples,
                                     const Settings& settings = {});

// Pieces: the replicates first ... first + count - 1 of the subject
// bootstrap (resample empty) or of a resampler, aligned to `solution` (the
// observed solution of the chosen dimensionality), and their summary.
KORVEX_API std::vector<BootstrapReplicate> bootstrapReplicates(const Problem& problem, const SolutionResults& solution,
                                                               const Resampler& resample, int first, int count,
                                                               const Settings& settings = {});
// The same for precomputed samples: samples[t] holds the matrices of
// replicate first + t (seeds are not used).
KORVEX_API std::vector<BootstrapReplicate> bootstrapReplicates(const Problem& problem, const SolutionResults& solution,
                                                               const std::vector<std::vector<Matrix>>& samples,
                                                               int first, const Settings& settings = {});
KORVEX_API BootstrapResult summarizeBootstrap(const Problem& problem, const SolutionResults& solution,
                                              std::vector<BootstrapReplicate> replicates, double level);

// ---------------------------------------------------------------------------
// Alignment
// ---------------------------------------------------------------------------
// What the model leaves free, and so what alignment may change.
enum class Freedom {
  Rotation,    // the simple Euclidean model: rotation, reflection and translation
  Similarity,  // the same and one scale for every dimension (configurations of other numbers of points)
  Dimensions,  // weighted models: order, sign and scale of each dimension
};
KORVEX_API Freedom freedomOf(Model model);

// X transformed (within `freedom`) to lie closest to target in least
// squares (both points x dimensions, points >= 1, dimensions 1 ... 6).
// Rotation: centred, X's centroid moved to target's and the orthogonal
// Procrustes rotation or reflection; Similarity: then scaled by least
// squares (the normalized configurations of a problem without one stimulus
// have a size of their own). Dimensions: the permutation and signs
// that maximize the summed absolute inner products of matched columns, then
// each column scaled by least squares. `scales` (when given) receives the
// factor of each target dimension (1 for a rotation, the dilation for a
// similarity), so weights follow by
// 1 / factor^2; `order` the source column of each target dimension.
KORVEX_API Table align(const Table& X, const Table& target, Freedom freedom, std::vector<double>* scales = nullptr,
                       std::vector<int>* order = nullptr);

// ---------------------------------------------------------------------------
// Jackknife
// ---------------------------------------------------------------------------
enum class LeaveOut { Stimulus, Subject };

struct JackknifeResult {
  FitFigures observed;
  LeaveOut leaveOut = LeaveOut::Stimulus;
  Table solution;  // the observed configuration
  // The jackknife centroid Xbar: the mean of the aligned leave-one-out
  // configurations, each aligned to it in turn until it settles (leaving a
  // stimulus out of the simple Euclidean model, the alignment includes a
  // dilation: each configuration is normalized over its own points).
  Table centroid;
  // Over the aligned leave-one-out configurations X_i (with the points each
  // holds) and T = sum_i ||X_i||^2:
  //   stability      1 - sum_i ||X_i - Xbar||^2 / T
  //   crossValidity  1 - sum_i ||Xbar - X||^2 / T   (on the points X_i holds)
  //   dispersion     2 - stability - crossValidity = sum_i ||X_i - X||^2 / T
  double stability = 0.0, crossValidity = 0.0, dispersion = 0.0;
  int used = 0;
  // One per left-out stimulus or subject: the aligned configuration, all
  // points (the left-out stimulus's row NaN), and the replicate's fit.
  std::vector<Table> configurations;
  std::vector<bool> ok;
  std::vector<std::string> errors;
  std::vector<FitFigures> fits;
};

// Leave one stimulus out (every point of the configuration; for
// rectangular data the column stimuli come first) or one subject (Error for
// fewer than 2 matrices). Starting configurations and weights the problem
// gives lose the left-out row; a problem without a starting configuration
// starts each replicate from the observed solution without the left-out
// point. Settings::replicates and seed are not used.
KORVEX_API JackknifeResult jackknife(const Problem& problem, LeaveOut leaveOut, const Settings& settings = {});

// Pieces: the leave-one-out fits first ... first + count - 1 (stimuli or
// subjects, 0-based), each its configuration with all points (the left-out
// stimulus's row NaN) not yet aligned, and the jackknife of every such fit
// (one per stimulus or subject, in any order) against the observed solution.
struct JackknifeReplicate {
  int index = 0;
  bool ok = false;
  std::string error;
  FitFigures fit;
  Table configuration;
};
KORVEX_API std::vector<JackknifeReplicate> jackknifeReplicates(const Problem& problem, LeaveOut leaveOut,
                                                               const SolutionResults& solution, int first, int count,
                                                               const Settings& settings = {});
KORVEX_API JackknifeResult summarizeJackknife(const Problem& problem, LeaveOut leaveOut,
                                              const SolutionResults& solution,
                                              std::vector<JackknifeReplicate> replicates);

// The problem without stimulus `point` (0-based, in the configuration's
// order) or without subject `subject`.
KORVEX_API Problem withoutStimulus(const Problem& problem, int point);
KORVEX_API Problem withoutSubject(const Problem& problem, int subject);

// ---------------------------------------------------------------------------
// The results document
// ---------------------------------------------------------------------------
// The analyses of one solution, any of them absent.
struct Assessment {
  const NormsResult* norms = nullptr;
  const PermutationResult* permutation = nullptr;
  const BootstrapResult* bootstrap = nullptr;
  const JackknifeResult* jackknife = nullptr;
};

// The results document of the analysis (korvex::resultsDocument) with the
// assessment added to the first problem's solution in `dimensions`
// dimensions: "random_norms", "permutation_test", "bootstrap" (with one
// ellipse per stimulus: centre, covariance and level, which korvex-plot
// draws) and "jackknife" (doc/results.schema.json). Error when the analysis
// has no such solution.
KORVEX_API std::string resultsDocument(const Analysis& analysis, int dimensions, const Assessment& assessment,
                                       const Names& names = {});

// ---------------------------------------------------------------------------
// Helpers shared with the bindings
// ---------------------------------------------------------------------------
// The observed fit: the problem fitted once; the solution of the chosen
// dimensionality (Error when it has none).
struct Observed {
  Analysis analysis;
  int dimensions = 0;
  KORVEX_API const SolutionResults& solution() const;
};
KORVEX_API Observed observe(const Problem& problem, const Settings& settings);

// The problem as one replicate fits it: only the chosen dimensionality, no
// listings, plots or punch files.
KORVEX_API Problem replicateProblem(const Problem& problem, int dimensions);

}  // namespace korvex::stability
