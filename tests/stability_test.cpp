// The stability analyses against answers known from outside: transformed
// copies of a configuration align back exactly; the bootstrap's spread
// matches the spread of fits to independent samples of a known model with
// known noise; the permutation test finds structure that is there and none
// in random data; the jackknife of exact data is perfectly stable; and the
// replicates are the same numbers for any thread count.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <numbers>
#include <random>
#include <vector>

#include "korvex/stability.h"
#include "tests/support/run_deck.h"
#include "tests/support/shell_run.h"

namespace korvex::stability {
namespace {

// Standard normal numbers by Box-Muller on the generator's top bits, the
// same on every implementation.
double normal(std::mt19937_64& g) {
  // The top 53 bits fill a double's mantissa. The added half keeps u above zero, at least 2^-54,
  // so its logarithm stays finite.
  const double u = (static_cast<double>(g() >> 11) + 0.5) * 0x1.0p-53;
  // Each normal number takes exactly two draws and keeps no second value for later. The data of a
  // test therefore depend on its seed and on the order of its calls, and an extra call changes
  // everything drawn after it.
  const double v = (static_cast<double>(g() >> 11) + 0.5) * 0x1.0p-53;
  return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
}

// A known plane configuration of n points, spread over the plane.
Table knownConfiguration(int n) {
  // The radius cycles through 1.0, 1.4 and 1.8 and the second axis is squeezed to 0.7, so the
  // points do not lie on one circle and the two dimensions differ in spread. With n = 8, point 2
  // has angle 90 degrees and radius 1.8, which gives (0, 1.26).
  Table x;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * std::numbers::pi * i / n;
    const double r = 1.0 + 0.4 * (i % 3);
    x.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(0.7 * r * std::sin(a))});
  }
  return x;
}

// One subject's matrix: weighted Euclidean distances of x plus independent
// normal noise of sd `noise` on each cell of the lower triangle (mirrored).
Matrix noisyMatrix(const Table& x, double w1, double w2, double noise, std::mt19937_64& g) {
  const int n = static_cast<int>(x.size());
  // The matrix starts as zeros and the loop skips i == j, so the diagonal stays zero.
  Matrix m = Matrix::square(n, std::vector<float>(static_cast<std::size_t>(n) * n, 0.0f));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const double d1 = static_cast<double>(x[i][0] - x[j][0]), d2 = static_cast<double>(x[i][1] - x[j][1]);
      // The normal number is drawn even when noise is 0, so an exact matrix moves the generator on
      // as far as a noisy one does.
      const double d = std::sqrt(w1 * d1 * d1 + w2 * d2 * d2) + noise * normal(g);
      m.values[static_cast<std::size_t>(i) * n + j] = m.values[static_cast<std::size_t>(j) * n + i] =
          static_cast<float>(std::max(d, 0.01));
    }
  return m;
}

// With the Euclidean model every subject has weights 1 and 1, so the matrices differ only in their
// noise. Other models get unlike subjects, whose two weights add up to 2.
Problem replicatedProblem(const Table& x, int subjects, double noise, std::mt19937_64& g,
                          Model model = Model::Euclidean) {
  Problem p;
  p.model = model;
  p.level = Level::Ratio;
  p.maxDimensions = 2;
  for (int s = 0; s < subjects; ++s) {
    // With 8 subjects the first weight runs from 0.4 for subject 0 to 1.6 for subject 7, and the
    // second from 1.6 down to 0.4. The max keeps a single subject from dividing by zero; it gets
    // 0.4.
    const double w1 = model == Model::Euclidean ? 1.0 : 0.4 + 1.2 * s / std::max(subjects - 1, 1);
    p.matrices.push_back(noisyMatrix(x, w1, 2.0 - w1, noise, g));
  }
  return p;
}

// The data have no structure: each cell of the lower triangle is an independent uniform number.
// The diagonal and upper triangle stay zero, which a test further down compares after randomizing.
Problem randomDissimilarities(int n, std::mt19937_64& g) {
  Problem p;
  p.level = Level::Ordinal;
  p.maxDimensions = 2;
  Matrix m = Matrix::square(n, std::vector<float>(static_cast<std::size_t>(n) * n, 0.0f));
  // Adding 1 to the 53-bit draw gives values above 0 and up to 1, so no dissimilarity is zero.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < i; ++j)
      m.values[static_cast<std::size_t>(i) * n + j] = static_cast<float>((static_cast<double>(g() >> 11) + 1.0) * 0x1.0p-53);
  p.matrices.push_back(m);
  return p;
}

// The loops follow the shape of a, so b must have at least as many rows and columns.
double squaredDistance(const Table& a, const Table& b) {
  double s = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (std::size_t k = 0; k < a[i].size(); ++k) s += static_cast<double>(a[i][k] - b[i][k]) * static_cast<double>(a[i][k] - b[i][k]);
  return s;
}

// The same values bit for bit, NaN included.
bool sameBits(const Table& a, const Table& b) {
  // The sizes are compared first so that b is never indexed past its end. The bytes are compared
  // because NaN is unequal to itself under ==, and a jackknife configuration has NaN in the row of
  // its left-out stimulus.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].size() != b[i].size() || std::memcmp(a[i].data(), b[i].data(), a[i].size() * sizeof(float)) != 0) return false;
  return true;
}

// The confidence level and whatever else Settings holds keep their defaults; a test that needs
// another level sets it afterwards.
Settings settings(int replicates, std::uint64_t seed, int threads = 0) {
  Settings s;
  s.replicates = replicates;
  s.seed = seed;
  s.threads = threads;
  return s;
}

// ---------------------------------------------------------------------------
// Alignment
// ---------------------------------------------------------------------------
TEST(Alignment, UndoesARotationReflectionAndTranslationInEveryDimensionality) {
  std::mt19937_64 g(7);
  for (int p = 1; p <= 6; ++p) {
    Table x(12, std::vector<float>(static_cast<std::size_t>(p)));
    for (auto& row : x)
      for (float& v : row) v = static_cast<float>(normal(g));
    // A random orthogonal matrix (Gram-Schmidt of normal columns; its
    // determinant may be -1, a reflection) and a shift.
    std::vector<std::vector<double>> q(static_cast<std::size_t>(p), std::vector<double>(static_cast<std::size_t>(p)));
    // Each column loses its projections on the columns before it and is then scaled to length 1.
    // The projection is taken from the column as already reduced, which keeps rounding errors
    // small.
    for (int c = 0; c < p; ++c) {
      for (int r = 0; r < p; ++r) q[r][c] = normal(g);
      for (int e = 0; e < c; ++e) {
        double d = 0.0;
        for (int r = 0; r < p; ++r) d += q[r][c] * q[r][e];
        for (int r = 0; r < p; ++r) q[r][c] -= d * q[r][e];
      }
      // The squared length is summed before the division starts, since the division changes the
      // column it is taken from.
      double l = 0.0;
      for (int r = 0; r < p; ++r) l += q[r][c] * q[r][c];
      for (int r = 0; r < p; ++r) q[r][c] /= std::sqrt(l);
    }
    Table y = x;
    for (std::size_t i = 0; i < x.size(); ++i)
      for (int c = 0; c < p; ++c) {
        // The shift differs by dimension, 3, 4, 5 and so on, so a translation undone by one common
        // amount would not pass.
        double v = 3.0 + c;
        for (int r = 0; r < p; ++r) v += static_cast<double>(x[i][r]) * q[r][c];
        y[i][c] = static_cast<float>(v);
      }
    // The first argument is moved and the second is the target. What is left is the rounding of
    // floats, summed over all 12 points.
    const Table back = align(y, x, Freedom::Rotation);
    EXPECT_LT(squaredDistance(back, x), 1e-8) << p << " dimensions";
  }
}

TEST(Alignment, UndoesAPermutationSignsAndScalesOfDimensionsAndGivesTheWeightFactors) {
  std::mt19937_64 g(11);
  Table x(15, std::vector<float>(3));
  for (auto& row : x)
    for (float& v : row) v = static_cast<float>(normal(g));
  // Column source[k] of y is -2, 0.5, 3 times column k of x.
  const std::array<int, 3> source{2, 0, 1};
  const std::array<double, 3> factor{-2.0, 0.5, 3.0};
  Table y = x;
  // Column 0 of x becomes column 2 of y times -2, column 1 becomes column 0 times 0.5, and column
  // 2 becomes column 1 times 3. The shuffle has no fixed column, so leaving the order alone fails.
  for (std::size_t i = 0; i < x.size(); ++i)
    for (int k = 0; k < 3; ++k) y[i][source[k]] = static_cast<float>(factor[k] * static_cast<double>(x[i][k]));
  std::vector<double> scales;
  std::vector<int> order;
  const Table back = align(y, x, Freedom::Dimensions, &scales, &order);
  EXPECT_LT(squaredDistance(back, x), 1e-8);
  // order[k] is the column of y that ended up as dimension k, and scales[k] is the factor that
  // takes it back to x: -0.5, 2 and one third here.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(order[k], source[k]);
    EXPECT_NEAR(scales[k], 1.0 / factor[k], 1e-6);
  }
}

TEST(Alignment, RefusesConfigurationsOfDifferentPoints) {
  // Both tables have two dimensions, so the differing number of points is the only ground for
  // refusal.
  const Table a = knownConfiguration(5), b = knownConfiguration(6);
  EXPECT_THROW(align(a, b, Freedom::Rotation), Error);
}

// ---------------------------------------------------------------------------
// Bootstrap
// ---------------------------------------------------------------------------
// The spread of each coordinate over fits to independent samples of a
// replicated-measures model (subjects drawn from one population: the known
// configuration plus noise) against the bootstrap's spread from one sample.
TEST(Bootstrap, SpreadOfEachCoordinateMatchesTheSpreadAcrossIndependentSamples) {
  const Table truth = knownConfiguration(8);
  // A standard deviation estimated from 60 fits is itself uncertain by roughly 9 percent, 1 /
  // sqrt(2 * 59), which is one reason the ratio below is given a wide band.
  const int subjects = 24, samples = 60;
  const double noise = 0.25;
  // One generator feeds the target and then the samples in turn. The noiseless target also uses up
  // draws, so moving or resizing it would change all samples.
  std::mt19937_64 g(2027);
  // The independent samples, each fitted and aligned to the true
  // configuration's solution.
  const Table target = observe(replicatedProblem(truth, subjects, 0.0, g), Settings{}).solution().configuration;
  std::vector<Table> fits;
  Problem first;
  for (int s = 0; s < samples; ++s) {
    const Problem p = replicatedProblem(truth, subjects, noise, g);
    // The bootstrap sees only this first sample, while the spread it has to match comes from all
    // 60.
    if (s == 0) first = p;
    // A Euclidean solution is fixed only up to rotation and reflection. Without aligning each fit
    // to the same target, the spread would measure those arbitrary turns and not the noise.
    fits.push_back(align(observe(p, Settings{}).solution().configuration, target, Freedom::Rotation));
  }
  const BootstrapResult b = bootstrap(first, settings(300, 5));
  ASSERT_EQ(b.used, 300);
  for (std::size_t i = 0; i < truth.size(); ++i)
    for (std::size_t k = 0; k < 2; ++k) {
      double mean = 0.0, squares = 0.0;
      for (const Table& f : fits) mean += static_cast<double>(f[i][k]) / samples;
      for (const Table& f : fits) squares += (static_cast<double>(f[i][k]) - mean) * (static_cast<double>(f[i][k]) - mean);
      // The divisor is samples - 1 because the mean was estimated from the same fits.
      const double across = std::sqrt(squares / (samples - 1));
      // The band runs from 1 / 1.5 to 1.5, so it is symmetric as a ratio: a spread too small by
      // some factor is judged like one too large by the same factor.
      const double ratio = static_cast<double>(b.sd[i][k]) / across;
      EXPECT_GT(ratio, 1.0 / 1.5) << "stimulus " << i << " dimension " << k;
      EXPECT_LT(ratio, 1.5) << "stimulus " << i << " dimension " << k;
    }
}

TEST(Bootstrap, EllipsesHoldTheChiSquareQuantileOfTheirCovariance) {
  std::mt19937_64 g(3);
  const Problem p = replicatedProblem(knownConfiguration(7), 10, 0.2, g);
  Settings s = settings(60, 9);
  // The level must stay at 0.95 for the constant 5.991 below to be the right quantile.
  s.level = 0.95;
  const BootstrapResult b = bootstrap(p, s);
  ASSERT_EQ(b.ellipses.size(), 7u);  // one pair of dimensions
  for (const Ellipse& e : b.ellipses) {
    // The trace is the sum of the eigenvalues, so the quantile can be checked without computing
    // them. Eigenvalues of 0.04 and 0.01, for example, give squared semi-axes that add up to
    // 0.29955, and divided by the trace 0.05 that is 5.991.
    const double trace = e.covariance[0][0] + e.covariance[1][1];
    // The squared semi-axes are the covariance's eigenvalues times 5.991,
    // the 95 % point of chi-square with 2 degrees of freedom.
    EXPECT_NEAR((e.major * e.major + e.minor * e.minor) / trace, 5.991, 0.001);
    EXPECT_GE(e.major, e.minor);
    EXPECT_NEAR(e.centreA, b.mean[e.stimulus][0], 1e-6);
  }
  // The noise in the data keeps the stability below 1, and it is small enough beside the
  // configuration for the stability to stay above 0.9.
  EXPECT_GT(b.stability, 0.9);
  EXPECT_LT(b.stability, 1.0);
}

TEST(Bootstrap, WeightIntervalsOfTheSubjectWeightsModelSeparateUnlikeSubjects) {
  std::mt19937_64 g(21);
  // The noise is low and the weights of the 8 subjects run from 0.4 to 1.6, so the first and last
  // subjects lie far apart compared with the width of their intervals.
  const Problem p = replicatedProblem(knownConfiguration(10), 8, 0.05, g, Model::SubjectWeights);
  const BootstrapResult b = bootstrap(p, settings(80, 4));
  ASSERT_EQ(b.weightIntervals.size(), 8u);
  const auto& W = b.replicates.front().subjectWeights;
  ASSERT_EQ(W.size(), 8u);
  for (const auto& subject : b.weightIntervals)
    for (const Interval& i : subject) EXPECT_LE(i.lower, i.upper);
  // Subject 0 weighs the first dimension least and subject 7 most: their
  // intervals on the weight ratio's dimension do not overlap.
  const auto& a = b.weightIntervals.front(), &z = b.weightIntervals.back();
  // Either order of the two intervals counts, so the test does not depend on which solution
  // dimension matches which dimension of the configuration. Both dimensions must separate, because
  // one weight rises as the other falls.
  const bool apart0 = a[0].upper < z[0].lower || z[0].upper < a[0].lower;
  const bool apart1 = a[1].upper < z[1].lower || z[1].upper < a[1].lower;
  EXPECT_TRUE(apart0 && apart1);
}

TEST(Bootstrap, CallersResamplerAndPrecomputedReplicatesGiveTheSameReplicates) {
  std::mt19937_64 g(8);
  const Table truth = knownConfiguration(6);
  const Problem p = replicatedProblem(truth, 4, 0.1, g);
  // A resampler of raw data: fresh noisy matrices around the truth.
  const Resampler draw = [&truth](std::mt19937_64& r) {
    std::vector<Matrix> m;
    // The count matches the 4 subjects of p. The lambda holds truth by reference, so truth must
    // live as long as the resampler is used.
    for (int s = 0; s < 4; ++s) m.push_back(noisyMatrix(truth, 1.0, 1.0, 0.1, r));
    return m;
  };
  const BootstrapResult viaCallback = bootstrap(p, draw, settings(12, 77));
  std::vector<std::vector<Matrix>> samples;
  // Replicate r of the callback run draws from a generator seeded by the master seed 77 and r
  // alone. Seeding one here in the same way gives the same matrices, whatever order the replicates
  // run in.
  for (int r = 0; r < 12; ++r) {
    std::mt19937_64 gen(replicateSeed(77, r));
    samples.push_back(draw(gen));
  }
  // These settings ask for 1 replicate and seed 0, yet 12 replicates are compared below: the
  // samples handed in decide the count.
  const BootstrapResult precomputed = bootstrap(p, samples, settings(1, 0));
  ASSERT_EQ(viaCallback.used, 12);
  for (int r = 0; r < 12; ++r) EXPECT_EQ(viaCallback.replicates[r].configuration, precomputed.replicates[r].configuration);
  // The problem uses the Euclidean model, which has no subject weights to give intervals for.
  EXPECT_TRUE(viaCallback.weightIntervals.empty());
}

TEST(Bootstrap, OverSubjectsRefusesASingleMatrix) {
  std::mt19937_64 g(1);
  // Drawing subjects with replacement from a single one would give the same matrix every time, so
  // there would be no spread to estimate.
  EXPECT_THROW(bootstrap(replicatedProblem(knownConfiguration(6), 1, 0.1, g), settings(5, 1)), Error);
}

// ---------------------------------------------------------------------------
// Permutation test and random norms
// ---------------------------------------------------------------------------
TEST(PermutationTest, FindsTheStructureOfDataMadeFromAConfiguration) {
  std::mt19937_64 g(12);
  Problem p = replicatedProblem(knownConfiguration(9), 1, 0.05, g);
  // The data are made as ratio distances, but the test is run on their order alone.
  p.level = Level::Ordinal;
  // One random set in 199 is a share of about 0.005, so this many replicates can resolve a p-value
  // below 0.01.
  const PermutationResult t = permutationTest(p, settings(199, 3));
  EXPECT_EQ(t.used, 199);
  EXPECT_LT(t.pValue, 0.01);
}

TEST(PermutationTest, FindsNoStructureInNineInTenRandomDataSets) {
  std::mt19937_64 g(4242);
  int above = 0;
  for (int set = 0; set < 50; ++set) {
    // Every data set gets its own master seed, so the 50 tests do not reuse one another's
    // permutations.
    const PermutationResult t = permutationTest(randomDissimilarities(8, g), settings(99, 100 + set));
    above += t.pValue > 0.05 ? 1 : 0;
  }
  // At the 0.05 level about 2.5 of 50 structureless sets would fall below by chance; the bound
  // lets 5 do so.
  EXPECT_GE(above, 45);
}

TEST(RandomNorms, ObservedStructureStandsBelowEveryRandomReplicate) {
  std::mt19937_64 g(5);
  Problem p = replicatedProblem(knownConfiguration(9), 2, 0.05, g);
  p.level = Level::Ordinal;
  for (RandomData kind : {RandomData::PermutedWithinPartitions, RandomData::Uniform}) {
    const NormsResult n = randomNorms(p, kind, settings(40, 6));
    EXPECT_EQ(n.used, 40);
    // A percentile of 0 means that no random replicate fitted as well as the observed data. The
    // last check says the same from the other side, as even the lowest quantile lies above the
    // observed stress.
    EXPECT_EQ(n.stress.percentile, 0.0);
    EXPECT_EQ(n.sstress.percentile, 0.0);
    EXPECT_TRUE(std::is_sorted(n.stress.quantiles.begin(), n.stress.quantiles.end()));
    EXPECT_GT(n.stress.quantiles.front(), n.observed.stress);
  }
}

TEST(RandomData, PermutesOnlyPresentCellsWithinEachRowOfRectangularData) {
  Problem p;
  p.shape = Shape::Rectangular;
  p.conditionality = Conditionality::Row;
  // The values are distinct and rise along the rows, so a cell that strayed into another row would
  // show. Row 1 has a missing cell in column 2.
  Matrix m{3, 4, {1, 2, 3, 4, 5, 6, NAN, 8, 9, 10, 11, 12}};
  p.matrices.push_back(m);
  std::mt19937_64 g(1);
  // The kind asks for permutation within matrices, but the data are row conditional, so values may
  // be exchanged only within their own row.
  const Problem q = randomProblem(p, RandomData::PermutedWithinMatrices, g);
  EXPECT_TRUE(std::isnan(q.matrices[0](1, 2)));
  for (int i = 0; i < 3; ++i) {
    std::vector<float> a, b;
    for (int j = 0; j < 4; ++j)
      if (!std::isnan(m(i, j))) {
        // The original row is already in rising order, so only the randomized one needs sorting
        // before the comparison. For row 1 both must be 5, 6, 8.
        a.push_back(m(i, j));
        b.push_back(q.matrices[0](i, j));
      }
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << "row " << i;
  }
}

TEST(RandomData, KeepsTheDiagonalAndUpperTriangleOfSymmetricData) {
  std::mt19937_64 g(2);
  const Problem p = randomDissimilarities(6, g);
  const Problem q = randomProblem(p, RandomData::Uniform, g);
  // Starting j at i covers the diagonal and the upper triangle, which hold zeros here and must not
  // be filled.
  for (int i = 0; i < 6; ++i)
    for (int j = i; j < 6; ++j) EXPECT_EQ(q.matrices[0](i, j), p.matrices[0](i, j));
  // One cell of the lower triangle must have changed, or a copy of the input would pass the loop
  // above.
  EXPECT_NE(q.matrices[0](3, 1), p.matrices[0](3, 1));
}

// ---------------------------------------------------------------------------
// Jackknife
// ---------------------------------------------------------------------------
TEST(Jackknife, ExactDataArePerfectlyStableAndCrossValid) {
  std::mt19937_64 g(1);
  const Problem p = replicatedProblem(knownConfiguration(8), 1, 0.0, g);
  // The replicate count of 1 in the settings plays no part: a jackknife has one replicate for each
  // thing left out, 8 here.
  const JackknifeResult j = jackknife(p, LeaveOut::Stimulus, settings(1, 0));
  EXPECT_EQ(j.used, 8);
  EXPECT_GT(j.stability, 0.999);
  EXPECT_GT(j.crossValidity, 0.999);
  EXPECT_LT(j.dispersion, 0.002);
}

TEST(Jackknife, DispersionIsTheSpreadAroundTheSolutionOfTheLeaveOneOutConfigurations) {
  std::mt19937_64 g(31);
  const Problem p = replicatedProblem(knownConfiguration(9), 1, 0.3, g);
  const JackknifeResult j = jackknife(p, LeaveOut::Stimulus, settings(1, 0));
  ASSERT_EQ(j.used, 9);
  double total = 0.0, around = 0.0;
  // Each configuration keeps all 9 rows, with NaN in the row of the left-out stimulus, so row r
  // means the same stimulus in every replicate and in the solution.
  for (int i = 0; i < 9; ++i) {
    EXPECT_TRUE(std::isnan(j.configurations[i][i][0])) << "the left-out stimulus " << i;
    for (int r = 0; r < 9; ++r) {
      // The NaN row would turn both sums into NaN.
      if (r == i) continue;
      for (int k = 0; k < 2; ++k) {
        const double v = static_cast<double>(j.configurations[i][r][k]), x = static_cast<double>(j.solution[r][k]);
        total += v * v;
        around += (v - x) * (v - x);
      }
    }
  }
  // Dispersion is the squared distance of the replicates from the full solution, as a share of
  // their total sum of squares.
  EXPECT_NEAR(j.dispersion, around / total, 1e-5);
  EXPECT_LT(j.stability, 1.0);
  EXPECT_GT(j.dispersion, 0.0);
}

TEST(Jackknife, LeavesOneSubjectOutOfTheSubjectWeightsModel) {
  std::mt19937_64 g(6);
  const Problem p = replicatedProblem(knownConfiguration(8), 5, 0.05, g, Model::SubjectWeights);
  const JackknifeResult j = jackknife(p, LeaveOut::Subject, settings(1, 0));
  EXPECT_EQ(j.used, 5);
  EXPECT_EQ(j.configurations.size(), 5u);
  EXPECT_GT(j.stability, 0.99);
  // The three measures are tied together: a stability of 0.995 and a cross validity of 0.998, for
  // example, go with a dispersion of 0.007.
  EXPECT_NEAR(j.stability + j.crossValidity + j.dispersion, 2.0, 1e-12);
}

TEST(Jackknife, LeavesARowOrAColumnStimulusOutOfRectangularData) {
  Problem p;
  p.shape = Shape::Rectangular;
  p.conditionality = Conditionality::Row;
  p.matrices.push_back(Matrix{3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}});
  // Stimuli are numbered with the columns first. With 4 columns, 0 to 3 are columns and 4 to 6 are
  // rows, so 1 is the second column and 5 the second row.
  const Problem column = withoutStimulus(p, 1), row = withoutStimulus(p, 5);
  // Leaving out the second column drops 2, 6 and 10; leaving out the second row drops 5 to 8.
  EXPECT_EQ(column.matrices[0].values, (std::vector<float>{1, 3, 4, 5, 7, 8, 9, 11, 12}));
  EXPECT_EQ(row.matrices[0].values, (std::vector<float>{1, 2, 3, 4, 9, 10, 11, 12}));
}

// ---------------------------------------------------------------------------
// The results document
// ---------------------------------------------------------------------------
TEST(ResultsDocument, CarriesEveryAssessmentValidAgainstTheSchemaWithAnEllipsePerStimulus) {
  std::mt19937_64 g(40);
  const Problem p = replicatedProblem(knownConfiguration(7), 4, 0.1, g, Model::SubjectWeights);
  // All four assessments share these settings and the problem, so they describe the same observed
  // solution and can go into one document.
  const Settings s = settings(20, 3);
  const Observed o = observe(p, s);
  const NormsResult norms = randomNorms(p, RandomData::Uniform, s);
  const PermutationResult permutation = permutationTest(p, s);
  const BootstrapResult boot = bootstrap(p, s);
  const JackknifeResult jack = jackknife(p, LeaveOut::Stimulus, s);
  const std::string text = resultsDocument(o.analysis, 2, {&norms, &permutation, &boot, &jack});
  const nlohmann::json doc = nlohmann::json::parse(text);
  const nlohmann::json& sol = doc["problems"][0]["solutions"][0];
  ASSERT_EQ(sol["bootstrap"]["ellipses"].size(), 7u);
  // The comparison is exact, so the document must write enough digits for a double to be read back
  // unchanged.
  EXPECT_EQ(sol["bootstrap"]["ellipses"][3]["covariance"][0][1].get<double>(), boot.covariances[3][0][1]);
  EXPECT_EQ(sol["bootstrap"]["weight_intervals"].size(), 4u);
  EXPECT_EQ(sol["permutation_test"]["stresses"].size(), 20u);
  EXPECT_EQ(sol["jackknife"]["leave_out"], "stimulus");
  // The schema check runs a Python script in this directory, which is why the document is named by
  // its bare file name while the script and schema get full paths.
  test::TempDir dir;
  test::writeFile(dir / "assessed.json", text);
  const test::ShellResult check =
      test::runShell(test::quoted(KORVEX_PYTHON) + " " + test::quoted(std::string(KORVEX_SOURCE_DIR) + "/tests/validate_results.py") +
                         " " + test::quoted(std::string(KORVEX_SOURCE_DIR) + "/doc/results.schema.json") + " assessed.json",
                     dir.path());
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  // The problem was analysed in at most 2 dimensions, so there is no 3-dimensional solution to
  // attach results to.
  EXPECT_THROW(resultsDocument(o.analysis, 3, {}), Error);
}

TEST(Bootstrap, CovarianceOfEachStimulusHoldsItsEllipsesBlocks) {
  std::mt19937_64 g(41);
  Problem p = replicatedProblem(knownConfiguration(6), 5, 0.1, g);
  p.maxDimensions = 3;
  const BootstrapResult b = bootstrap(p, settings(15, 2));
  ASSERT_EQ(b.ellipses.size(), 6u * 3u);  // pairs (1,2), (1,3), (2,3) of every stimulus
  for (const Ellipse& e : b.ellipses) {
    // Each stimulus has one 3 by 3 covariance matrix. An ellipse for dimensions 1 and 3 must hold
    // the four entries where those rows and columns cross.
    const auto& c = b.covariances[e.stimulus];
    EXPECT_NEAR(e.covariance[0][0], c[e.dimensionA][e.dimensionA], 1e-12);
    EXPECT_NEAR(e.covariance[0][1], c[e.dimensionA][e.dimensionB], 1e-12);
    EXPECT_NEAR(e.covariance[1][1], c[e.dimensionB][e.dimensionB], 1e-12);
  }
}

// ---------------------------------------------------------------------------
// Threads and seeds
// ---------------------------------------------------------------------------
TEST(Replicates, AreTheSameNumbersForOneThreadAndForEight) {
  std::mt19937_64 g(17);
  const Problem p = replicatedProblem(knownConfiguration(8), 6, 0.15, g, Model::SubjectWeights);
  // Only the thread count differs between the two runs, so a difference would mean that a
  // replicate depends on which thread ran it or when.
  const BootstrapResult one = bootstrap(p, settings(24, 99, 1)), eight = bootstrap(p, settings(24, 99, 8));
  for (int r = 0; r < 24; ++r) {
    // The drawn subjects are compared as well as the fits, so a difference in the drawing can be
    // told from one in the fitting.
    EXPECT_EQ(one.replicates[r].subjects, eight.replicates[r].subjects);
    EXPECT_EQ(one.replicates[r].configuration, eight.replicates[r].configuration);
    EXPECT_EQ(one.replicates[r].subjectWeights, eight.replicates[r].subjectWeights);
  }
  EXPECT_EQ(one.stability, eight.stability);
  const PermutationResult t1 = permutationTest(p, settings(24, 5, 1)), t8 = permutationTest(p, settings(24, 5, 8));
  for (int r = 0; r < 24; ++r) EXPECT_EQ(t1.replicates[r].fit.stress, t8.replicates[r].fit.stress);
  EXPECT_EQ(t1.pValue, t8.pValue);
  const JackknifeResult j1 = jackknife(p, LeaveOut::Stimulus, settings(1, 0, 1));
  const JackknifeResult j8 = jackknife(p, LeaveOut::Stimulus, settings(1, 0, 8));
  // The rows of left-out stimuli are NaN, so == would fail even for identical results.
  for (std::size_t i = 0; i < j1.configurations.size(); ++i)
    EXPECT_TRUE(sameBits(j1.configurations[i], j8.configurations[i])) << "left-out stimulus " << i;
  EXPECT_EQ(j1.stability, j8.stability);
}

TEST(Replicates, ComputedInPiecesSummarizeToTheWholeAnalysis) {
  std::mt19937_64 g(23);
  const Problem p = replicatedProblem(knownConfiguration(8), 5, 0.15, g);
  const Settings s = settings(20, 1234);
  const BootstrapResult whole = bootstrap(p, s);
  const Observed o = observe(p, s);
  // The two numbers are the first replicate and how many to compute. The second half, 10 to 19, is
  // computed before the first, and the insert below puts the pieces back in replicate order.
  std::vector<BootstrapReplicate> pieces = bootstrapReplicates(p, o.solution(), {}, 10, 10, s);
  const auto front = bootstrapReplicates(p, o.solution(), {}, 0, 10, s);
  pieces.insert(pieces.begin(), front.begin(), front.end());
  // The summary gets the level of the whole run, as it takes no Settings of its own.
  const BootstrapResult joined = summarizeBootstrap(p, o.solution(), pieces, s.level);
  EXPECT_EQ(whole.sd, joined.sd);
  EXPECT_EQ(whole.stability, joined.stability);
}

TEST(Replicates, PrecomputedSamplesInPiecesAreTheReplicatesOfTheWhole) {
  std::mt19937_64 g(29);
  const Table truth = knownConfiguration(7);
  const Problem p = replicatedProblem(truth, 3, 0.1, g);
  std::vector<std::vector<Matrix>> samples;
  // Each sample holds one matrix although the problem has three, so a caller's sample need not be
  // as large as the observed data.
  for (int r = 0; r < 9; ++r) samples.push_back({noisyMatrix(truth, 1.0, 1.0, 0.1, g)});
  const BootstrapResult whole = bootstrap(p, samples, settings(1, 0));
  const Observed o = observe(p, settings(1, 0));
  const std::vector<std::vector<Matrix>> tail(samples.begin() + 4, samples.end());
  // The tail starts at sample 4, and that number is passed along so that the replicates carry
  // their index in the whole run, 4 to 8, and not 0 to 4.
  const auto piece = bootstrapReplicates(p, o.solution(), tail, 4, settings(1, 0, 2));
  ASSERT_EQ(piece.size(), 5u);
  for (std::size_t t = 0; t < piece.size(); ++t) {
    EXPECT_EQ(piece[t].index, static_cast<int>(t) + 4);
    EXPECT_TRUE(sameBits(piece[t].configuration, whole.replicates[t + 4].configuration));
  }
}

TEST(Replicates, JackknifeInPiecesInAnyOrderIsTheWholeJackknife) {
  std::mt19937_64 g(31);
  const Problem p = replicatedProblem(knownConfiguration(8), 4, 0.1, g);
  for (const LeaveOut leaveOut : {LeaveOut::Stimulus, LeaveOut::Subject}) {
    const JackknifeResult whole = jackknife(p, leaveOut, settings(1, 0, 3));
    const Observed o = observe(p, settings(1, 0));
    // There are 8 replicates when stimuli are left out and 4 when subjects are. In the second case
    // the first piece below holds replicate 3 alone.
    const int count = static_cast<int>(whole.configurations.size());
    auto pieces = jackknifeReplicates(p, leaveOut, o.solution(), 3, count - 3, settings(1, 0, 1));
    const auto front = jackknifeReplicates(p, leaveOut, o.solution(), 0, 3, settings(1, 0, 2));
    // The early replicates go on at the end, so the order is 3, 4 and so on, then 0, 1, 2. The
    // summary must not take a replicate's position for its number.
    pieces.insert(pieces.end(), front.begin(), front.end());
    const JackknifeResult joined = summarizeJackknife(p, leaveOut, o.solution(), pieces);
    EXPECT_EQ(whole.stability, joined.stability);
    EXPECT_EQ(whole.crossValidity, joined.crossValidity);
    EXPECT_TRUE(sameBits(whole.centroid, joined.centroid));
    // This removes replicate 2. A jackknife with one left out is incomplete and must be refused,
    // not averaged over the rest.
    pieces.pop_back();
    EXPECT_THROW(summarizeJackknife(p, leaveOut, o.solution(), pieces), Error);
  }
}

TEST(Replicates, SeedsOfNeighbouringReplicatesAndMasterSeedsDiffer) {
  EXPECT_NE(replicateSeed(0, 0), replicateSeed(0, 1));
  // These two pairs have the same sum, so a seed made by adding the replicate number to the master
  // seed would fail here.
  EXPECT_NE(replicateSeed(0, 1), replicateSeed(1, 0));
  EXPECT_EQ(replicateSeed(42, 7), replicateSeed(42, 7));
}

TEST(Settings, BadValuesAreRefusedBeforeAnyWork) {
  std::mt19937_64 g(1);
  const Problem p = replicatedProblem(knownConfiguration(6), 2, 0.1, g);
  Settings s;
  s.replicates = 0;
  EXPECT_THROW(permutationTest(p, s), Error);
  // The settings are reset before each bad value, so every refusal has a single cause.
  s = Settings{};
  // An ellipse holding all of a normal distribution would have to be infinitely large, so the
  // level must stay below 1.
  s.level = 1.0;
  EXPECT_THROW(bootstrap(p, s), Error);
  s = Settings{};
  // Zero is the value the other tests leave threads at, so only a negative count is out of range
  // here.
  s.threads = -1;
  EXPECT_THROW(randomNorms(p, RandomData::Uniform, s), Error);
}

}  // namespace
}  // namespace korvex::stability
