#include "init/INIT.h"

#include <gtest/gtest.h>

#include "tests/support/vector_view.h"

#include <cmath>
#include <vector>

#include "core/run.h"
#include "core/view.h"
#include "tests/support/problem.h"

namespace korvex {
namespace {

// Scalar products of an exact weighted model: B_k = X W_k X' with a centred
// configuration X (N x r) and subject weights W (NS x r). Their average is B.
struct WeightedProblem {
  int N, NS, r;
  std::vector<float> B, Bk;
  std::vector<float> model;  // the B_k of the weighted model alone
  std::vector<double> x, q;  // the model coordinates, and q_1 ... q_(r+1)
};

// Centred orthonormal columns q_1 ... q_count (count < N), in closed form:
// the cosine basis q_a(i) = sqrt(2/N) cos(pi a (i + 1/2) / N), i = 0 ... N-1,
// whose columns a = 1 ... N-1 are orthonormal and orthogonal to the constant.
std::vector<double> orthonormalColumns(int N, int count) {
  std::vector<double> q(N * count);
  const double scale = std::sqrt(2.0 / N);
  for (int a = 0; a < count; ++a)
    for (int i = 0; i < N; ++i) q[a * N + i] = scale * std::cos(M_PI * (a + 1) * (i + 0.5) / N);
  return q;
}

// An exact weighted model on a well-conditioned, oblique configuration
// x_a = s_a (q_a + 0.4 q_(a+1)), and a small common component 0.05 q_(r+1)
// q_(r+1)' in every matrix: it lies outside the space, so it leaves the
// projections and the weights of the model untouched, and B gets rank r + 1,
// so the guard vector of the eigen-decomposition meets a non-zero eigenvalue.
WeightedProblem weightedModel(int N, int NS, int r, const std::vector<double>& w) {
  WeightedProblem p{N, NS, r, std::vector<float>(N * N), std::vector<float>(N * N * NS), {}, {}, {}};
  const std::vector<double> q = orthonormalColumns(N, r + 1);
  p.x.assign(N * r, 0.0);
  for (int a = 0; a < r; ++a)
    for (int i = 0; i < N; ++i)
      p.x[a * N + i] = (3.0 - 0.4 * a) * (q[a * N + i] + (a + 1 < r ? 0.4 * q[(a + 1) * N + i] : 0.0));
  for (int k = 0; k < NS; ++k)
    for (int j = 0; j < N; ++j)
      for (int i = 0; i < N; ++i) {
        double b = 0.0;
        for (int a = 0; a < r; ++a) b += p.x[a * N + i] * w[a * NS + k] * p.x[a * N + j];
        p.Bk[(k * N + j) * N + i] = static_cast<float>(b);
      }
  p.model = p.Bk;
  for (int k = 0; k < NS; ++k)
    for (int j = 0; j < N; ++j)
      for (int i = 0; i < N; ++i) p.Bk[(k * N + j) * N + i] += static_cast<float>(0.05 * q[r * N + i] * q[r * N + j]);
  for (int j = 0; j < N * N; ++j) {
    double s = 0.0;
    for (int k = 0; k < NS; ++k) s += static_cast<double>(p.Bk[k * N * N + j]);
    p.B[j] = static_cast<float>(s / NS);
  }
  p.q = q;
  return p;
}

struct Result {
  std::vector<float> config, wsubj;
};

// INIT on a work area laid out for MDIM dimensions, B in WMAT and the B_k in
// DIST, the solution of p.r dimensions.
Result runInit(WeightedProblem p, int MDIM) {
  PB = test::problemBlock({.NROW = p.N, .NS = p.NS, .NWC = 1, .NWE = 1, .NDIM = MDIM});
  PB.NDIM = p.r;
  computePointers();
  WorkArea A;
  A.allocate();
  std::copy(p.B.begin(), p.B.end(), A.WMAT.begin());
  std::copy(p.Bk.begin(), p.Bk.end(), A.DIST.begin());
  INIT(bindRegions(A));
  return {{A.CONFIG.begin(), A.CONFIG.end()}, {A.WSUBJ.begin(), A.WSUBJ.end()}};
}

// Model distance of matrix k between points i and j from INIT's result.
double modelDistance(const Result& res, int N, int NS, int r, int k, int i, int j) {
  const Mat<const float> X(test::matOf(res.config, N));
  const Mat<const float> W(test::matOf(res.wsubj, NS));
  double d = 0.0;
  for (int a = 1; a <= r; ++a) {
    const double diff = static_cast<double>(X(i, a)) - static_cast<double>(X(j, a));
    d += static_cast<double>(W(k, a)) * diff * diff;
  }
  return d;
}

struct Case {
  const char* name;
  int N, NS, r;
};

class InitOnExactWeightedData : public ::testing::TestWithParam<Case> {};

// For data of an exact weighted model the start reproduces every matrix's
// distances, and every dimension is standardized (mean 0, variance 1 with
// divisor N); the weights carry the variance, so the distances survive it.
TEST_P(InitOnExactWeightedData, ReproducesDistancesWithStandardizedDimensions) {
  const Case c = GetParam();
  std::vector<double> w(c.NS * c.r);
  for (int a = 0; a < c.r; ++a)
    for (int k = 0; k < c.NS; ++k) {
      // Weights that differ between the dimensions in distinct ways, so that
      // the orientation is well determined.
      const double t = -0.8 + 1.6 * k / (c.NS - 1);
      const double pattern[4] = {1.0, -1.0, 0.45, -0.3};
      w[a * c.NS + k] = 1.0 + 0.7 * t * pattern[a] + 0.1 * std::cos(2.1 * (k + 1) + 1.7 * a);
    }
  const WeightedProblem p = weightedModel(c.N, c.NS, c.r, w);
  const Result res = runInit(p, c.r);

  const Mat<const float> X(test::matOf(res.config, c.N));
  for (int a = 1; a <= c.r; ++a) {
    double sum = 0.0, squares = 0.0;
    for (int i = 1; i <= c.N; ++i) {
      sum += static_cast<double>(X(i, a));
      squares += static_cast<double>(X(i, a)) * static_cast<double>(X(i, a));
    }
    const double mean = sum / c.N;
    EXPECT_NEAR(mean, 0.0, 1e-5) << "dimension " << a;
    EXPECT_NEAR(squares / c.N - mean * mean, 1.0, 1e-4) << "dimension " << a;
  }
  const Arr3<const float> Bk(test::arr3Of(p.model, c.N, c.N));
  double scale = 0.0;
  for (int k = 1; k <= c.NS; ++k)
    for (int i = 1; i <= c.N; ++i) scale = std::max(scale, static_cast<double>(std::fabs(Bk(i, i, k))));
  for (int k = 1; k <= c.NS; ++k)
    for (int i = 2; i <= c.N; ++i)
      for (int j = 1; j < i; ++j) {
        const double truth = static_cast<double>(Bk(i, i, k)) + static_cast<double>(Bk(j, j, k)) -
                             2.0 * static_cast<double>(Bk(i, j, k));
        EXPECT_NEAR(modelDistance(res, c.N, c.NS, c.r, k, i, j), truth, 2e-4 * scale)
            << "matrix " << k << " cell (" << i << "," << j << ")";
      }
}

INSTANTIATE_TEST_SUITE_P(Shapes, InitOnExactWeightedData,
                         ::testing::Values(Case{"two_dims_four_matrices", 9, 4, 2},
                                           Case{"three_dims_five_matrices", 10, 5, 3},
                                           Case{"three_dims_two_matrices", 8, 2, 3},
                                           Case{"four_dims_six_matrices", 12, 6, 4}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// With one matrix the between-matrix product matrix is 1 x 1, its eigenvector
// is taken as (1), and the orientation comes from that matrix alone: the
// result is finite, standardized, and lies in the space of the data.
TEST(INIT, OneMatrixGivesAStandardizedStartInTheSpaceOfItsData) {
  const int N = 7, NS = 1, r = 3;
  const std::vector<double> w(NS * r, 1.0);
  const WeightedProblem p = weightedModel(N, NS, r, w);
  const Result res = runInit(p, r);
  for (int k = 0; k < NS * r; ++k) EXPECT_TRUE(std::isfinite(res.wsubj[k]));
  const std::vector<double>& q = p.q;  // q_1 ... q_r span the space of the data
  const Mat<const float> X(test::matOf(res.config, N));
  for (int a = 1; a <= r; ++a) {
    std::vector<double> rest(N);
    double sum = 0.0, squares = 0.0;
    for (int i = 0; i < N; ++i) {
      rest[i] = static_cast<double>(X(i + 1, a));
      sum += rest[i];
      squares += rest[i] * rest[i];
    }
    EXPECT_NEAR(sum / N, 0.0, 1e-5);
    EXPECT_NEAR(squares / N, 1.0, 1e-4);
    for (int b = 0; b < r; ++b) {
      double dot = 0.0;
      for (int i = 0; i < N; ++i) dot += rest[i] * q[b * N + i];
      for (int i = 0; i < N; ++i) rest[i] -= dot * q[b * N + i];
    }
    for (int i = 0; i < N; ++i) EXPECT_NEAR(rest[i], 0.0, 1e-4) << "dimension " << a << " point " << i + 1;
  }
}

}  // namespace
}  // namespace korvex
