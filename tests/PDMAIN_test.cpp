// The generalized Euclidean post-processing: data preparation, the
// coefficient sweeps, and the two decompositions of the weight matrix.
#include "general/PDMAIN.h"

#include <gtest/gtest.h>

#include "tests/support/vector_view.h"

#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/parameters.h"
#include "core/regions.h"
#include "core/units.h"
#include "core/view.h"
#include "general/PDDISP.h"
#include "general/PDDIST.h"
#include "general/PDINWT.h"
#include "general/PDORTH.h"
#include "general/PDOUTT.h"
#include "general/PDSCAL.h"
#include "general/PDSTRS.h"
#include "general/PDTUCK.h"
#include "general/PDWGHT.h"
#include "general/small_matrix.h"
#include "tests/support/decks.h"
#include "tests/support/report_capture.h"
#include "tests/support/run_deck.h"
#include "core/run.h"

namespace korvex {
namespace {

constexpr int LD = kSmallMatrixOrder;

// The report on a temporary file, the console on string streams.
class ReportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    PB = ParameterBlock{};
    PB.TITLE = std::string(80, ' ');
  }
  // Closes the units and returns the report text.
  std::string report() { return cap_.report(); }
  test::ReportCapture cap_;
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream s(text);
  for (std::string l; std::getline(s, l);) v.push_back(l);
  return v;
}

// A configuration of N points in NDIM dimensions, centred.
std::vector<float> configuration(int N, int NDIM, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> x(static_cast<size_t>(N * NDIM));
  Mat<float> X(test::matOf(x, N));
  for (int a = 1; a <= NDIM; ++a) {
    double mean = 0.0;
    for (int i = 1; i <= N; ++i) mean += static_cast<double>(X(i, a) = u(gen));
    for (int i = 1; i <= N; ++i) X(i, a) -= static_cast<float>(mean / N);
  }
  return x;
}

// Symmetric data on the distance scale generated from X and A A^T.
std::vector<float> distances(const std::vector<float>& x, int N, int NDIM, const std::array<float, 36>& a, int NDIR,
                             float noise = 0.0f, unsigned seed = 7) {
  std::vector<float> m1(static_cast<size_t>(N * N));
  PDDIST(x.data(), a.data(), N, NDIM, NDIR, m1.data());
  std::mt19937 gen(seed);
  std::normal_distribution<float> e(0.0f, noise > 0.0f ? noise : 1.0f);
  std::vector<float> d(static_cast<size_t>(N * N), 0.0f);
  Mat<float> D(test::matOf(d, N)), M(test::matOf(m1, N));
  for (int i = 2; i <= N; ++i)
    for (int j = 1; j < i; ++j) {
      float v = std::sqrt(M(i, j));
      if (noise > 0.0f) v = std::fabs(v + e(gen));
      D(i, j) = D(j, i) = v;
    }
  return d;
}

// Coefficients (dimension, direction, value) of a 6 x 6 coefficient matrix.
using Coefficients = std::vector<std::tuple<int, int, float>>;
std::array<float, 36> coefficients(const Coefficients& entries) {
  std::array<float, 36> a{};
  Mat<float> A(test::matOf(a, LD));
  for (const auto& [p, q, v] : entries) A(p, q) = v;
  return a;
}

// One subject estimated as the program does it: the data normalized, the
// starting directions of PDINWT, then at most 50 sweeps of PDSCAL to the
// convergence limit 0.0005 (no debugging); the fitted coefficients.
std::array<float, 36> estimateFromStart(const std::vector<float>& x, std::vector<float>& d, int N, int NDIM, int NDIR) {
  float ssq = 0.0f;
  PDDISP(d.data(), N, 0, ssq);
  std::array<float, 36> a{}, w1{}, w2{};
  std::array<int, 36> flags{};
  std::vector<float> y(static_cast<size_t>(N * LD)), m1(static_cast<size_t>(N * N)), m2(m1), e(static_cast<size_t>(N));
  PDINWT(x.data(), d.data(), y.data(), a.data(), m1.data(), N, NDIM, NDIR, e.data(), w1.data(), w2.data(), 0);
  PDSCAL(a.data(), x.data(), d.data(), m1.data(), N, NDIM, NDIR, 0, REPORT, 50, 0.0005f, m2.data(), ssq, flags.data(),
         0);
  return a;
}

// The sweeps of one subject: data made from a random configuration (seed)
// and the coefficients `truth` with `noise`, estimated by PDSCAL from `start`
// with the given sweep limit, convergence limit and debugging switch.
void sweepSubject(int N, int NDIM, int NDIR, unsigned seed, const Coefficients& truth, float noise,
                  const Coefficients& start, int maxSweeps, float eps, int idebug) {
  const std::vector<float> x = configuration(N, NDIM, seed);
  std::vector<float> d = distances(x, N, NDIM, coefficients(truth), NDIR, noise);
  float ssq = 0.0f;
  PDDISP(d.data(), N, 0, ssq);
  std::array<float, 36> a = coefficients(start);
  std::array<int, 36> flags{};
  std::vector<float> m1(static_cast<size_t>(N * N)), m2(m1);
  PDSCAL(a.data(), x.data(), d.data(), m1.data(), N, NDIM, NDIR, 0, REPORT, maxSweeps, eps, m2.data(), ssq,
         flags.data(), idebug);
}

// PDMAIN for subject 1 of data D (N x N) with the configuration x held
// fixed, the regions it uses made of vectors, no plots.
void runSubject(const std::vector<float>& x, const std::vector<float>& d, int N, int NDIM, int NDIR, int NSIM) {
  PB.TITLE = std::string(80, ' ');
  PB.N = N;
  PB.NDIM = NDIM;
  PB.NDIR = NDIR;
  PB.NSIM = NSIM;
  PB.NPT = 0;
  std::vector<float> config = x, m1(static_cast<size_t>(N * N)), m2(m1), z(static_cast<size_t>(N * LD)), y(z),
                     e(static_cast<size_t>(N));
  Regions R;
  R.CONFIG = Mat<float>(config.data(), N, NDIM);
  R.generalizedM1 = Mat<float>(m1.data(), N, N);
  R.generalizedM2 = Mat<float>(m2.data(), N, N);
  R.DSUM = Mat<float>(z.data(), N, LD);
  R.generalizedVectors = Vec<float>(y.data(), N * LD);
  R.itemWork = Vec<float>(e.data(), N);
  PDMAIN(R, d.data(), 1);
}

TEST(PDDISP, DisparitiesAreSquaredAsTheyStandAndCompletedAboveTheDiagonal) {
  // Disparities are on the distance scale whatever the data type: no
  // conversion, each used cell squared.
  const int N = 3;
  std::vector<float> d = {0, 9, 4, 0, 0, 1, 0, 0, 0};  // lower triangle (2,1)=9, (3,1)=4, (3,2)=1
  float ssq = 0.0f;
  PDDISP(d.data(), N, 0, ssq);
  Mat<float> D(test::matOf(d, N));
  EXPECT_FLOAT_EQ(D(2, 1), 81.0f);
  EXPECT_FLOAT_EQ(D(3, 1), 16.0f);
  EXPECT_FLOAT_EQ(D(3, 2), 1.0f);
  EXPECT_FLOAT_EQ(D(1, 3), 16.0f);  // completed above the diagonal
  EXPECT_FLOAT_EQ(D(2, 2), 0.0f);
  EXPECT_FLOAT_EQ(ssq, 81.0f * 81.0f + 16.0f * 16.0f + 1.0f);
}

TEST(PDDISP, AsymmetricCellsAreAllUsedAndTheDiagonalIsNotSquared) {
  const int N = 2;
  std::vector<float> d = {3, 2, 5, 4};
  float ssq = 0.0f;
  PDDISP(d.data(), N, 1, ssq);
  EXPECT_EQ(d, (std::vector<float>{3, 4, 25, 4}));
  EXPECT_FLOAT_EQ(ssq, 9.0f + 16.0f + 625.0f + 16.0f);
}

TEST_F(ReportFixture, ExactDataAreReproducedWithZeroStress) {
  const int N = 9, NDIM = 3, NDIR = 3;
  const std::vector<float> x = configuration(N, NDIM, 11);
  std::array<float, 36> a0{};
  Mat<float> A0(test::matOf(a0, LD));
  A0(1, 1) = 1.2f;
  A0(2, 1) = 0.3f;
  A0(2, 2) = 0.8f;
  A0(3, 2) = -0.2f;
  A0(3, 3) = 0.6f;
  A0(1, 3) = 0.1f;
  std::vector<float> d = distances(x, N, NDIM, a0, NDIR);
  const std::array<float, 36> a = estimateFromStart(x, d, N, NDIM, NDIR);

  std::array<float, 36> w{}, wTrue{};
  weightMatrixFromDirections(a.data(), w.data(), NDIM, NDIR);
  weightMatrixFromDirections(a0.data(), wTrue.data(), NDIM, NDIR);
  for (int k = 0; k < 36; ++k) EXPECT_NEAR(w[static_cast<size_t>(k)], wTrue[static_cast<size_t>(k)], 0.02f) << k;
  const std::string rep = report();
  EXPECT_NE(rep.find(" KRUSKAL'S STRESS (1) = 0.0"), std::string::npos) << rep;
  EXPECT_NE(rep.find(" SQUARED CORRELATION  = 1.000"), std::string::npos) << rep;
}

TEST_F(ReportFixture, NoCoefficientUpdateIncreasesTheStressSum) {
  const int N = 10, NDIM = 2, NDIR = 2;
  const std::vector<float> x = configuration(N, NDIM, 3);
  std::array<float, 36> a0{};
  Mat<float> A0(test::matOf(a0, LD));
  A0(1, 1) = 1.0f;
  A0(2, 1) = 0.5f;
  A0(2, 2) = 0.7f;
  std::vector<float> d = distances(x, N, NDIM, a0, NDIR, 0.1f);
  float ssq = 0.0f;
  PDDISP(d.data(), N, 0, ssq);
  std::array<float, 36> a{};
  Mat<float> A(test::matOf(a, LD));
  A(1, 1) = 0.3f;
  A(2, 2) = 0.3f;
  A(1, 2) = -0.4f;
  std::vector<float> m1(static_cast<size_t>(N * N)), m2(m1);
  PDDIST(x.data(), a.data(), N, NDIM, NDIR, m1.data());
  float r = 0.0f, s = 0.0f;
  PDSTRS(d.data(), m1.data(), N, 0, s, r);
  for (int sweep = 0; sweep < 5; ++sweep)
    for (int q = 1; q <= NDIR; ++q)
      for (int p = 1; p <= NDIM; ++p) {
        float delta = 0.0f, after = 0.0f;
        PDWGHT(a.data(), x.data(), m1.data(), d.data(), N, NDIM, m2.data(), p, q, 0, delta);
        PDSTRS(d.data(), m1.data(), N, 0, after, r);
        EXPECT_LE(after, s * (1.0f + 1e-5f)) << "update (" << p << "," << q << ")";
        // The incremental distances agree with a recomputation.
        std::vector<float> fresh(m1.size());
        PDDIST(x.data(), a.data(), N, NDIM, NDIR, fresh.data());
        for (int i = 2; i <= N; ++i)
          for (int j = 1; j < i; ++j)
            EXPECT_NEAR(Mat<float>(test::matOf(m1, N))(i, j), Mat<float>(test::matOf(fresh, N))(i, j), 1e-3f);
        s = after;
      }
}

TEST_F(ReportFixture, AFirstSweepThatChangesNothingEndsTheEstimation) {
  const Coefficients exact = {{1, 1, 1.0f}, {2, 2, 0.5f}};
  sweepSubject(6, 2, 2, 5, exact, 0.0f, exact, 50, 0.0005f, 0);
  const std::vector<std::string> rep = lines(report());
  int sweepLines = 0;
  for (const std::string& l : rep)
    if (l.size() == 36 && l.substr(0, 6) == "     1") ++sweepLines;
  EXPECT_EQ(sweepLines, 1);
  int after = 0;
  for (size_t i = 0; i < rep.size(); ++i)
    if (rep[i].find("INITIAL") != std::string::npos) after = static_cast<int>(rep.size() - i);
  EXPECT_GT(after, 0);
}

TEST_F(ReportFixture, TheSweepLimitBoundsTheHistory) {
  // A negative limit never counts a sweep as converged.
  sweepSubject(7, 2, 2, 9, {{1, 1, 1.0f}, {2, 2, 1.0f}}, 0.2f, {{1, 1, 0.1f}, {2, 2, 0.1f}}, 50, -1.0f, 0);
  const std::vector<std::string> rep = lines(report());
  size_t initial = 0;
  for (size_t i = 0; i < rep.size(); ++i)
    if (rep[i].find("INITIAL") != std::string::npos) initial = i;
  EXPECT_EQ(rep[initial + 50].substr(0, 6), "    50");
  EXPECT_EQ(rep[initial + 51], "");
}

TEST_F(ReportFixture, DebugHistoryHasOneLinePerUpdate) {
  sweepSubject(6, 2, 1, 21, {{1, 1, 1.0f}, {2, 1, 0.5f}}, 0.05f, {{1, 1, 0.2f}, {2, 1, 0.2f}}, 3, -1.0f, 1);
  const std::vector<std::string> rep = lines(report());
  int updateLines = 0, sweepLines = 0;
  for (const std::string& l : rep) {
    if (l.size() == 55) ++updateLines;  // I6,4F10.5,3I3
    if (l.size() == 36 && l[0] == ' ' && l.find("INITIAL") == std::string::npos) ++sweepLines;
  }
  EXPECT_EQ(updateLines, 3 * 2);
  EXPECT_EQ(sweepLines, 3);
  bool wide = false;
  for (const std::string& l : rep) wide = wide || l.find("DELTA  Q  P KNT") != std::string::npos;
  EXPECT_TRUE(wide);
}

TEST(PDSTRS, AsymmetricCellsOfAPairShareOneDistance) {
  const int N = 2;
  std::vector<float> d = {0, 1, 9, 0};   // D(2,1) = 1, D(1,2) = 9
  std::vector<float> m1 = {0, 5, 0, 0};  // d2(2,1) = 5
  float s = 0.0f, r = 0.0f;
  PDSTRS(d.data(), m1.data(), N, 1, s, r);
  EXPECT_FLOAT_EQ(s, 16.0f + 16.0f);
}

TEST(PDSTRS, FinalModeKeepsZeroSumsAndZeroVariancesDefined) {
  // Three stimuli, squared data in the lower triangle of D (mirrored), squared
  // distances in the lower triangle of M1.
  struct Case {
    const char* what;
    float d21, d31, d32;  // squared data
    float m21, m31, m32;  // squared distances
    float S, R;
  };
  const Case cases[] = {
      {"exact fit", 1, 4, 9, 1, 4, 9, 0.0f, 1.0f},
      {"all data zero", 0, 0, 0, 1, 4, 9, 0.0f, 0.0f},
      {"constant data", 4, 4, 4, 1, 4, 9, std::sqrt(2.0f / 12.0f), 0.0f},
      {"constant distances", 1, 4, 9, 4, 4, 4, std::sqrt(2.0f / 14.0f), 0.0f},
  };
  for (const Case& c : cases) {
    std::vector<float> d = {0, c.d21, c.d31, c.d21, 0, c.d32, c.d31, c.d32, 0};
    std::vector<float> m1 = {0, c.m21, c.m31, 0, 0, c.m32, 0, 0, 0};
    float S = 0.0f, R = -1.0f;
    PDSTRS(d.data(), m1.data(), 3, 0, S, R);
    EXPECT_NEAR(S, c.S, 1e-6f) << c.what;
    EXPECT_NEAR(R, c.R, 1e-6f) << c.what;
  }
}

TEST(PDTUCK, ADiagonalWeightMatrixHasUncorrelatedAxes) {
  const int N = 2, NDIM = 3;
  std::array<float, 36> w{};
  Mat<float> W(test::matOf(w, LD));
  W(1, 1) = 4.0f;
  W(2, 2) = 1.0f;
  W(3, 3) = 0.25f;
  std::vector<float> x = {1, 2, 1, 2, 1, 2}, z(static_cast<size_t>(N * LD));
  PDTUCK(w.data(), x.data(), z.data(), N, NDIM);
  EXPECT_FLOAT_EQ(W(2, 1), 0.0f);
  EXPECT_FLOAT_EQ(W(3, 2), 0.0f);
  EXPECT_FLOAT_EQ(W(1, 1), 4.0f);
  EXPECT_FLOAT_EQ(W(3, 3), 0.25f);
  Mat<float> Z(test::matOf(z, N));
  EXPECT_FLOAT_EQ(Z(2, 1), 4.0f);  // x sqrt(w)
  EXPECT_FLOAT_EQ(Z(2, 3), 1.0f);
}

TEST(PDTUCK, RankOneWeightsGiveCorrelationsOfPlusOrMinusOne) {
  const int N = 1, NDIM = 3;
  std::array<float, 36> a{}, w{};
  Mat<float> A(test::matOf(a, LD)), W(test::matOf(w, LD));
  A(1, 1) = 0.5f;
  A(2, 1) = -1.5f;
  A(3, 1) = 2.0f;
  weightMatrixFromDirections(a.data(), w.data(), NDIM, 1);
  std::vector<float> x = {1, 1, 1}, z(static_cast<size_t>(LD));
  PDTUCK(w.data(), x.data(), z.data(), N, NDIM);
  EXPECT_NEAR(W(2, 1), -1.0f, 1e-6f);
  EXPECT_NEAR(W(3, 1), 1.0f, 1e-6f);
  EXPECT_NEAR(W(3, 2), -1.0f, 1e-6f);
}

TEST(PDTUCK, AnUnusedAxisHasZeroWeightAndNoCorrelation) {
  std::array<float, 36> w{};
  Mat<float> W(test::matOf(w, LD));
  W(1, 1) = 2.0f;  // axis 2 unused
  std::vector<float> x = {1, 1}, z(static_cast<size_t>(LD));
  PDTUCK(w.data(), x.data(), z.data(), 1, 2);
  EXPECT_EQ(W(2, 1), 0.0f);
  EXPECT_EQ(W(2, 2), 0.0f);
  EXPECT_FALSE(std::isnan(z[1]));
}

TEST(PDORTH, DiagonalWeightsGiveDirectionsAlongTheDimensions) {
  const int N = 2, NDIM = 3, NDIR = 3;
  std::array<float, 36> a{}, w{};
  Mat<float> A(test::matOf(a, LD)), W(test::matOf(w, LD));
  A(1, 1) = 0.5f;
  A(2, 2) = 2.0f;
  A(3, 3) = 1.0f;
  std::vector<float> x = {1, 0, 0, 1, 0, 0}, y(static_cast<size_t>(N * LD)), e(static_cast<size_t>(N + NDIM));
  PDORTH(a.data(), w.data(), y.data(), x.data(), N, NDIM, NDIR, e.data());
  // Eigenvalues 4, 1, 0.25 in this order; each direction lies on one dimension.
  EXPECT_NEAR(std::fabs(A(2, 1)), 2.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(A(3, 2)), 1.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(A(1, 3)), 0.5f, 1e-5f);
  EXPECT_NEAR(A(1, 1), 0.0f, 1e-5f);
  EXPECT_NEAR(W(2, 2), 4.0f, 1e-5f);
  EXPECT_NEAR(W(2, 1), 0.0f, 1e-5f);
}

TEST(PDORTH, OneDimensionIsTheRootOfTheWeight) {
  std::array<float, 36> a{}, w{};
  a[0] = -3.0f;
  std::vector<float> x = {1, 2}, y(static_cast<size_t>(2 * LD)), e(2);
  PDORTH(a.data(), w.data(), y.data(), x.data(), 2, 1, 1, e.data());
  EXPECT_NEAR(std::fabs(a[0]), 3.0f, 1e-6f);
  EXPECT_NEAR(w[0], 9.0f, 1e-5f);
  std::array<float, 36> wt = w;
  std::vector<float> z(static_cast<size_t>(2 * LD));
  PDTUCK(wt.data(), x.data(), z.data(), 2, 1);
  EXPECT_NEAR(z[1], 6.0f, 1e-5f);  // X scaled by sqrt(w(1,1))
}

TEST(PDORTH, SingularWeightMatricesGiveFiniteDirections) {
  // W = A A^T of rank one has a zero eigenvalue that rounding may leave a
  // little below zero: its direction is scaled by 0, never by a NaN root.
  const int N = 3;
  for (int NDIM = 2; NDIM <= 6; ++NDIM) {
    std::array<float, 36> a{}, w{};
    Mat<float> A(test::matOf(a, LD));
    for (int i = 1; i <= NDIM; ++i)
      for (int j = 1; j <= NDIM; ++j) A(i, j) = 0.3f + 0.1f * static_cast<float>(i);  // every column the same
    std::vector<float> x(static_cast<size_t>(N * LD), 0.5f), y(static_cast<size_t>(N * LD)),
        e(static_cast<size_t>(NDIM));
    PDORTH(a.data(), w.data(), y.data(), x.data(), N, NDIM, NDIM, e.data());
    for (int i = 1; i <= NDIM; ++i)
      for (int j = 1; j <= NDIM; ++j) ASSERT_TRUE(std::isfinite(A(i, j))) << NDIM << " " << i << " " << j;
    for (const float v : y) ASSERT_TRUE(std::isfinite(v)) << NDIM;
    // One direction carries the whole weight, the others (almost) nothing.
    double rest = 0.0;
    for (int j = 2; j <= NDIM; ++j)
      for (int i = 1; i <= NDIM; ++i) rest += static_cast<double>(A(i, j)) * static_cast<double>(A(i, j));
    EXPECT_LT(rest, 1e-4) << NDIM;
  }
}

TEST_F(ReportFixture, AllZeroDataShowStressZeroWithoutNaN) {
  const int N = 5, NDIM = 2, NDIR = 2;
  const std::vector<float> x = configuration(N, NDIM, 5);
  std::vector<float> d(static_cast<size_t>(N * N), 0.0f);
  float ssq = -1.0f;
  PDDISP(d.data(), N, 0, ssq);
  EXPECT_EQ(ssq, 0.0f);
  std::array<float, 36> a{};
  Mat<float> A(test::matOf(a, LD));
  A(1, 1) = 1.0f;
  A(2, 2) = 1.0f;
  std::array<int, 36> flags{};
  std::vector<float> m1(static_cast<size_t>(N * N)), m2(m1);
  PDSCAL(a.data(), x.data(), d.data(), m1.data(), N, NDIM, NDIR, 0, REPORT, 50, 0.0005f, m2.data(), ssq, flags.data(),
         0);
  const std::string rep = report();
  EXPECT_NE(rep.find("     0   INITIAL   0.00000\n"), std::string::npos) << rep;
  for (const char* bad : {"NaN", "nan", "Inf", "inf"}) EXPECT_EQ(rep.find(bad), std::string::npos) << rep;
}

TEST_F(ReportFixture, OneSubjectListingHasEverySectionInOrder) {
  const int N = 6, NDIM = 2;
  const std::vector<float> x = configuration(N, NDIM, 13);
  std::array<float, 36> a0{};
  Mat<float> A0(test::matOf(a0, LD));
  A0(1, 1) = 1.0f;
  A0(2, 1) = 0.4f;
  A0(2, 2) = 0.6f;
  const std::vector<float> d = distances(x, N, NDIM, a0, 2, 0.05f);
  const std::vector<float> before = d;
  runSubject(x, d, N, NDIM, 0, 0);
  EXPECT_EQ(d, before);  // the caller's disparities are left alone
  const std::string rep = report();
  const char* sections[] = {"DERIVATION OF THE GENERALIZED WEIGHT MATRIX.",
                            "HISTORY OF ITERATIONS",
                            "KRUSKAL'S STRESS (1) =",
                            "GENERALIZED WEIGHT MATRIX FOR SUBJECT  1",
                            " VEDRA'S ORTHOGONAL PRINCIPAL DIRECTIONS",
                            "PERSONAL SUBSPACE FOR SUBJECT  1",
                            "TUCKER'S OBLIQUE DECOMPOSITION",
                            "WEIGHTS ON OBLIQUE AXES FOR SUBJECT  1",
                            "OBLIQUE SPACE FOR SUBJECT  1"};
  size_t at = 0;
  for (const char* s : sections) {
    const size_t p = rep.find(s, at);
    ASSERT_NE(p, std::string::npos) << s;
    at = p;
  }
  EXPECT_EQ(rep.find("KORVEX MESSAGE"), std::string::npos) << "NDIR 0 asks for every dimension";
  // The correlation table: the first line holds only 1 and 1.0.
  EXPECT_NE(rep.find("\n     1    1.0000\n"), std::string::npos);
}

TEST_F(ReportFixture, OneDimensionHasTheCorrelationTableOfOneLine) {
  const int N = 2, NDIM = 1, K = 3;
  std::array<float, 36> w{};
  w[0] = 0.64f;
  const std::vector<float> z = {0.5f, -0.25f};
  PDOUTT(w.data(), z.data(), N, NDIM, K, REPORT);
  const std::string title(80, ' ');
  EXPECT_EQ(report(), "\f\n" + title +
                          "\n\n GENERAL EUCLIDEAN MODEL:  SUBJECT   3\n TUCKER'S OBLIQUE DECOMPOSITION OF THE "
                          "GENERALIZED WEIGHT MATRIX.\n"
                          "\n CORRELATIONS BETWEEN OBLIQUE AXES\n   AXIS              AXIS\n            1\n"
                          "     1    1.0000\n"
                          "\n WEIGHTS ON OBLIQUE AXES FOR SUBJECT  3\n SUBJECT             AXIS\n            1\n"
                          "     3    0.6400\n"
                          "\n OBLIQUE SPACE FOR SUBJECT  3\n STIMULUS            AXIS\n            1\n"
                          "     1    0.5000\n     2   -0.2500\n");
}

// Three Helm matrices under the generalized model in two dimensions with one
// direction: one coefficient column, a rank-one weight matrix whose oblique
// axes correlate +1 or -1, and the single plot of the first direction.
TEST(PDMAINRun, OneDirectionGivesOneColumnAndTheSinglePlot) {
  std::string deck = test::keepDataLines(test::exampleDeck("helm-g2.dek"), 3 * 9);
  deck = test::setParameter(deck, 1, 3, 3);
  deck = test::setParameter(deck, 2, 10, 1);  // NDIR in columns 37-40
  const test::RunResult r = test::runDeck(deck);
  ASSERT_EQ(r.status, 0) << r.screen;
  auto count = [&](const std::string& what) {
    int n = 0;
    for (size_t p = r.report.find(what); p != std::string::npos; p = r.report.find(what, p + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("\n PLOT OF FIRST PRINCIPAL DIRECTION\n"), 3);
  EXPECT_EQ(count("PLOT OF PRINCIPAL DIRECTION"), 0);
  EXPECT_EQ(count("\n DIMENSION        DIRECTION\n            1\n"), 6);  // initial and principal coefficients
  EXPECT_EQ(count("\n STIMULUS         DIRECTION\n            1\n"), 3);
  const std::vector<std::string> v = lines(r.report);
  int tables = 0;
  for (size_t i = 0; i + 5 < v.size(); ++i) {
    if (v[i] != " CORRELATIONS BETWEEN OBLIQUE AXES") continue;
    ++tables;
    EXPECT_EQ(v[i + 3], "     1    1.0000");
    ASSERT_EQ(v[i + 4].size(), 26u) << v[i + 4];
    EXPECT_EQ(v[i + 4].substr(0, 6), "     2");
    EXPECT_TRUE(v[i + 4].substr(6, 10) == "    1.0000" || v[i + 4].substr(6, 10) == "   -1.0000") << v[i + 4];
  }
  EXPECT_EQ(tables, 3);
}

// One subject of an exact model through PDMAIN; the report text.
std::string exactSubjectReport(int NSIM, int NDIR) {
  const int N = 8, NDIM = 3;
  const std::vector<float> x = configuration(N, NDIM, 21);
  const std::array<float, 36> a0 =
      coefficients({{1, 1, 1.1f}, {2, 1, 0.4f}, {2, 2, 0.7f}, {3, 2, -0.3f}, {3, 3, 0.5f}});
  const std::vector<float> d = distances(x, N, NDIM, a0, 3);
  test::ReportCapture cap;
  runSubject(x, d, N, NDIM, NDIR, NSIM);
  return cap.report();
}

// The disparities of similarity data are already on the distance scale: an
// exact model written as similarities is fitted exactly, with the same
// listing as the same subject written as dissimilarities.
TEST(PDMAINData, SimilaritiesAreFittedAsWellAsDissimilarities) {
  const std::string dissimilar = exactSubjectReport(0, 3);
  EXPECT_NE(dissimilar.find(" KRUSKAL'S STRESS (1) = 0.0"), std::string::npos) << dissimilar;
  EXPECT_NE(dissimilar.find(" SQUARED CORRELATION  = 1.000"), std::string::npos) << dissimilar;
  EXPECT_EQ(exactSubjectReport(1, 3), dissimilar);
  EXPECT_EQ(exactSubjectReport(5, 3), exactSubjectReport(4, 3));
}

// NDIR 0 means every dimension; a punched value outside 1 ... NDIM is noted
// in words for what happened.
TEST(PDMAINData, TheDirectionNoteSaysWhatHappened) {
  struct Case {
    int ndir;
    const char* note;  // nullptr: no note
  } cases[] = {
      {0, nullptr},
      {2, nullptr},
      {3, nullptr},
      {5, " KORVEX MESSAGE: THE NUMBER OF DIRECTIONS IS LIMITED TO 3\n"},
      {-2, " KORVEX MESSAGE: THE NUMBER OF DIRECTIONS  -2 IS NOT POSSIBLE; ALL 3 DIMENSIONS ARE USED\n"},
  };
  for (const Case& c : cases) {
    const std::string rep = exactSubjectReport(0, c.ndir);
    if (c.note == nullptr)
      EXPECT_EQ(rep.find("KORVEX MESSAGE"), std::string::npos) << c.ndir;
    else
      EXPECT_NE(rep.find(c.note), std::string::npos) << c.ndir << "\n" << rep;
    if (c.ndir > 0 && c.ndir <= 3) {
      const std::string heads =
          "\n DIMENSION        DIRECTION\n   " +
          std::string(c.ndir == 2 ? "         1         2\n" : "         1         2         3\n");
      EXPECT_NE(rep.find(heads), std::string::npos) << c.ndir;
    }
  }
}

// A whole run with NDIR 0 and two solutions: no note on either solution.
TEST(PDMAINRun, EveryDimensionNeedsNoNoteOnALaterSolution) {
  std::string deck = test::keepDataLines(test::exampleDeck("helm-g2.dek"), 2 * 9);
  deck = test::setParameter(deck, 1, 3, 2);   // two matrices
  deck = test::setParameter(deck, 2, 2, 3);   // three down to
  deck = test::setParameter(deck, 2, 3, 2);   // two dimensions
  deck = test::setParameter(deck, 2, 10, 0);  // NDIR 0
  const test::RunResult r = test::runDeck(deck);
  ASSERT_EQ(r.status, 0) << r.screen;
  EXPECT_NE(r.report.find("CONFIGURATION DERIVED IN  2  DIMENSIONS"), std::string::npos);
  EXPECT_EQ(r.report.find("NUMBER OF DIRECTIONS"), std::string::npos) << "no note for NDIR 0";
}

// The oblique space: with D = diag(sqrt(w(j,j))) and R the correlations,
// W = D R D, so the distances measured in Z with the metric R are the
// subject's generalized distances (x_i - x_j)' W (x_i - x_j).
TEST(PDTUCK, TheObliqueSpaceReproducesTheGeneralizedDistances) {
  const int N = 6;
  for (int NDIM = 1; NDIM <= 4; ++NDIM) {
    const std::vector<float> x = configuration(N, NDIM, 40u + static_cast<unsigned>(NDIM));
    std::array<float, 36> a{}, w{};
    Mat<float> A(test::matOf(a, LD)), W(test::matOf(w, LD));
    for (int i = 1; i <= NDIM; ++i)
      for (int j = 1; j <= NDIM; ++j)
        A(i, j) = (i == j ? 1.0f : 0.0f) + 0.2f * static_cast<float>(i + 2 * j - 3) / 4.0f;
    weightMatrixFromDirections(a.data(), w.data(), NDIM, NDIM);
    const std::array<float, 36> wFull = w;
    std::vector<float> z(static_cast<size_t>(N * LD));
    PDTUCK(w.data(), x.data(), z.data(), N, NDIM);
    Mat<const float> X(test::matOf(x, N)), Z(test::matOf(z, N)), W0(test::matOf(wFull, LD));
    for (int i = 2; i <= N; ++i)
      for (int j = 1; j < i; ++j) {
        double inX = 0.0, inZ = 0.0;
        for (int k = 1; k <= NDIM; ++k)
          for (int l = 1; l <= NDIM; ++l) {
            const double r = k == l ? 1.0 : static_cast<double>(W(k, l));
            inX += static_cast<double>(X(i, k) - X(j, k)) * static_cast<double>(W0(k, l)) *
                   static_cast<double>(X(i, l) - X(j, l));
            inZ += static_cast<double>(Z(i, k) - Z(j, k)) * r * static_cast<double>(Z(i, l) - Z(j, l));
          }
        EXPECT_NEAR(inZ, inX, 1e-5 * (1.0 + inX)) << NDIM << " " << i << " " << j;
      }
  }
}

// A diagonal weight of rounding size is an axis the subject does not use:
// correlation 0 with every other axis, weight 0 and a zero column of Z.
TEST(PDTUCK, ARoundingSizedWeightIsAnUnusedAxis) {
  for (const float tiny : {1.0e-9f, 3.0e-6f, -1.0e-8f}) {
    std::array<float, 36> w{};
    Mat<float> W(test::matOf(w, LD));
    W(1, 1) = 2.0f;
    W(2, 2) = tiny;
    W(3, 3) = 0.5f;
    W(2, 1) = W(1, 2) = 1.0e-5f;  // rounding off the diagonal too
    W(3, 1) = W(1, 3) = 0.3f;
    std::vector<float> x = {1, -1, 2, -2, 1, 0}, z(static_cast<size_t>(2 * LD), 7.0f);
    PDTUCK(w.data(), x.data(), z.data(), 2, 3);
    EXPECT_EQ(W(2, 1), 0.0f) << tiny;
    EXPECT_EQ(W(3, 2), 0.0f) << tiny;
    EXPECT_EQ(W(2, 2), 0.0f) << tiny;
    EXPECT_NEAR(W(3, 1), 0.3f / std::sqrt(1.0f), 1e-6f) << tiny;
    EXPECT_EQ(Mat<float>(test::matOf(z, 2))(1, 2), 0.0f) << tiny;
    EXPECT_EQ(Mat<float>(test::matOf(z, 2))(2, 2), 0.0f) << tiny;
  }
}

// Exact rank-one data with one direction: every sweep keeps SSTRESS at 0
// and no sweep makes the stress sum larger (a single-precision cubic left
// root errors near 1e-3 here, above the sweep limit, and raised SSTRESS).
TEST_F(ReportFixture, SweepsKeepAnExactRankOneFit) {
  for (unsigned seed : {3u, 5u, 11u, 17u}) {
    const int N = 12, NDIM = 3, NDIR = 1;
    const std::vector<float> x = configuration(N, NDIM, seed);
    const std::array<float, 36> a0 = coefficients({{1, 1, 1.3f}, {2, 1, -0.6f}, {3, 1, 0.45f}});
    std::vector<float> d = distances(x, N, NDIM, a0, NDIR);
    estimateFromStart(x, d, N, NDIM, NDIR);
  }
  for (const std::string& l : lines(report())) {
    if (l.size() != 36 || l[5] == '0' || l.find("ITER") != std::string::npos) continue;  // sweep lines only
    EXPECT_EQ(l.substr(16, 10), "   0.00000") << l;
    EXPECT_EQ(l.find('-', 26), std::string::npos) << "a sweep raised the stress: " << l;
  }
}

}  // namespace
}  // namespace korvex
