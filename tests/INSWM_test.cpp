#include "init/INSWM.h"

#include <gtest/gtest.h>

#include "tests/support/vector_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/parameters.h"
#include "core/regions.h"
#include "core/run.h"

namespace korvex {
namespace {

struct Work {
  int N, NDIM, P, MDIM, MDIM1, NS;
  std::vector<float> dsum, config, loc5, wstim, wmat, loc16, loc18, loc19, loc17, loc9, work;
  Work(int n, int ndim, int ns) : N(n), NDIM(ndim), P(ndim * (ndim + 1) / 2), MDIM(ndim), MDIM1(ndim + 1), NS(ns) {
    dsum.assign(N * N, 0.0f);
    config.assign(N * MDIM1 + 8, 0.0f);
    loc5.assign(N * MDIM1 + 8, 0.0f);
    wstim.assign(N * MDIM1 + 8, 0.0f);
    wmat.assign(std::max({N * N, NS * NS, N * P}) + 8, 0.0f);
    loc16.assign(std::max({N, NS, P}) + 8, 0.0f);
    loc18.assign(P + 8, 0.0f);
    loc19.assign(P + 8, 1.0f);
    loc17.assign(MDIM1 * MDIM1 + 8, 0.0f);
    loc9.assign(std::max(2 * N, P * P) + 8, 0.0f);
    work.assign(MDIM * MDIM * N + 8, 0.0f);
  }
  // INSWM on these arrays as its regions, DSNORM as the parameter block's.
  void run(int& DSNORM) {
    PB = ParameterBlock{};
    PB.N = N;
    PB.NS = NS;
    PB.NDIM = NDIM;
    PB.MDIM = MDIM;
    PB.MDIM1 = MDIM1;
    PB.DSNORM = DSNORM;
    auto whole = [](std::vector<float>& v) { return Vec<float>(v.data(), static_cast<int>(v.size())); };
    Regions R;
    R.DSUM = Mat<float>(dsum.data(), N, N);
    R.CONFIG = Mat<float>(config.data(), N, MDIM1);
    R.groupSpace = Mat<float>(loc5.data(), N, MDIM1);
    R.WSTIM = Mat<float>(wstim.data(), N, MDIM1);
    R.WMAT = whole(wmat);
    R.itemWork = whole(loc16);
    R.regressionRow = whole(loc18);
    R.dimensionWeights = whole(loc19);
    R.normalMatrix = Mat<float>(loc17.data(), MDIM1, MDIM1);
    R.regressionMatrix = whole(loc9);
    R.WORK = whole(work);
    INSWM(R);
    DSNORM = PB.DSNORM;
  }
};

// Summed data of an exact stimulus-weight model: row j is
// sum_l s(j,l) (x_jl - x_il)^2, the weights of the row point j.
void exactRows(Work& w, const std::vector<double>& x, const std::vector<double>& s) {
  const Mat<float> D(test::matOf(w.dsum, w.N));
  for (int j = 1; j <= w.N; ++j)
    for (int i = 1; i <= w.N; ++i) {
      double d = 0.0;
      for (int l = 1; l <= w.NDIM; ++l) {
        const double diff = x[(l - 1) * w.N + j - 1] - x[(l - 1) * w.N + i - 1];
        d += s[(l - 1) * w.N + j - 1] * diff * diff;
      }
      D(j, i) = static_cast<float>(d);
    }
  const Mat<float> X(test::matOf(w.config, w.N));
  for (int l = 1; l <= w.NDIM; ++l)
    for (int i = 1; i <= w.N; ++i) X(i, l) = static_cast<float>(x[(l - 1) * w.N + i - 1]);
}

// Turns the configuration by plane rotations of dimensions (l, l + 1), so that
// the data are no longer diagonal in its axes.
void turn(Work& w) {
  const Mat<float> X(test::matOf(w.config, w.N));
  for (int l = 1; l < w.NDIM; ++l) {
    const double c = std::cos(0.4 + 0.3 * l), s = std::sin(0.4 + 0.3 * l);
    for (int i = 1; i <= w.N; ++i) {
      const double a = static_cast<double>(X(i, l)), b = static_cast<double>(X(i, l + 1));
      X(i, l) = static_cast<float>(c * a - s * b);
      X(i, l + 1) = static_cast<float>(s * a + c * b);
    }
  }
}

struct Case {
  const char* name;
  int N, NDIM;
  bool turned;  // the configuration handed in is turned against the data's axes
};

class InswmOnExactData : public ::testing::TestWithParam<Case> {};

// The turned configuration and the stimulus weights reproduce the normalized
// summed data exactly: with the full regression also when the configuration
// handed in is turned against the axes of the data (the common orientation
// turns it back), and with fewer equations than the P unknowns (N - 1 < P,
// where only the squared-difference terms are fitted) on data without
// cross terms. DSUM is divided by
// q = sum DSUM^2 / (N NS)^2 once, and DSNORM records it.
TEST_P(InswmOnExactData, ReproducesTheNormalizedRowsOfEveryStimulus) {
  const Case c = GetParam();
  const int NS = 2;
  Work w(c.N, c.NDIM, NS);
  std::vector<double> x(c.N * c.NDIM), s(c.N * c.NDIM);
  for (int l = 0; l < c.NDIM; ++l)
    for (int i = 0; i < c.N; ++i) {
      x[l * c.N + i] = std::sin(1.1 * (i + 1) * (l + 1) + 0.3 * l) * (c.NDIM - l + 0.5);
      s[l * c.N + i] = 1.0 + 0.5 * std::cos(1.9 * (i + 1) + 2.3 * l) + 0.3 * l;
    }
  exactRows(w, x, s);
  if (c.turned) turn(w);
  double squares = 0.0;
  for (const float v : w.dsum) squares += static_cast<double>(v) * static_cast<double>(v);
  const double q = squares / ((static_cast<double>(c.N) * NS) * (c.N * NS));
  const std::vector<float> raw = w.dsum;

  int DSNORM = 0;
  w.run(DSNORM);
  EXPECT_EQ(DSNORM, 1);
  for (size_t k = 0; k < raw.size(); ++k)
    EXPECT_NEAR(w.dsum[k], static_cast<double>(raw[k]) / q, 1e-5 * std::fabs(static_cast<double>(raw[k]) / q) + 1e-6);

  const Mat<const float> X(test::matOf(w.config, c.N));
  const Mat<const float> S(test::matOf(w.wstim, c.N));
  const Mat<const float> D(test::matOf(w.dsum, c.N));
  double biggest = 0.0;
  for (float v : w.dsum) biggest = std::max(biggest, static_cast<double>(std::fabs(v)));
  for (int j = 1; j <= c.N; ++j)
    for (int i = 1; i <= c.N; ++i) {
      double d = 0.0;
      for (int l = 1; l <= c.NDIM; ++l) {
        const double diff = static_cast<double>(X(j, l)) - static_cast<double>(X(i, l));
        d += static_cast<double>(S(j, l)) * diff * diff;
      }
      EXPECT_NEAR(d, D(j, i), 1e-3 * biggest) << "row " << j << " column " << i;
    }
  // The turn keeps the scale of the configuration.
  double before = 0.0, after = 0.0;
  for (int l = 1; l <= c.NDIM; ++l)
    for (int i = 1; i <= c.N; ++i) {
      before += x[(l - 1) * c.N + i - 1] * x[(l - 1) * c.N + i - 1];
      after += static_cast<double>(X(i, l)) * static_cast<double>(X(i, l));
    }
  EXPECT_NEAR(after, before, 1e-4 * before);
}

INSTANTIATE_TEST_SUITE_P(Shapes, InswmOnExactData,
                         ::testing::Values(Case{"full_regression_turned", 9, 3, true},
                                           Case{"fewer_equations_than_unknowns", 5, 3, false},
                                           Case{"four_dims_few_points", 7, 4, false},
                                           Case{"two_dims_turned", 6, 2, true}),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Later calls of the same problem find DSNORM = 1 and use DSUM as it is.
TEST(INSWM, NormalizesTheSummedDataOnlyOnce) {
  Work w(6, 3, 1);
  std::vector<double> x(18), s(18, 1.0);
  for (int k = 0; k < 18; ++k) x[k] = std::sin(0.7 * (k + 1)) * 3.0;
  exactRows(w, x, s);
  int DSNORM = 1;
  const std::vector<float> before = w.dsum;
  w.run(DSNORM);
  EXPECT_EQ(DSNORM, 1);
  EXPECT_EQ(w.dsum, before);
}

}  // namespace
}  // namespace korvex
