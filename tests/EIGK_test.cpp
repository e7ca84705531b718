#include "kernels/EIGK.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/support/symmetric_matrix.h"

#ifdef KORVEX_HAVE_LAPACKE
#include <lapacke.h>
#endif

namespace korvex {
namespace {

using Matrix = std::vector<float>;

float at(const Matrix& a, int ld, int i, int j) { return a[static_cast<size_t>(j - 1) * ld + (i - 1)]; }

// Largest |c_i . c_j - delta_ij| over the first m columns (N rows).
double orthonormalityError(const Matrix& a, int N, int ld, int m = 0) {
  if (m == 0) m = N;
  double worst = 0.0;
  for (int i = 1; i <= m; ++i)
    for (int j = 1; j <= m; ++j) {
      double s = 0.0;
      for (int k = 1; k <= N; ++k) s += static_cast<double>(at(a, ld, k, i)) * static_cast<double>(at(a, ld, k, j));
      worst = std::max(worst, std::fabs(s - (i == j ? 1.0 : 0.0)));
    }
  return worst;
}

bool allFinite(const Matrix& a, const std::vector<float>& e) {
  for (float v : a)
    if (!std::isfinite(v)) return false;
  for (float v : e)
    if (!std::isfinite(v)) return false;
  return true;
}

TEST(EIGK, OrderOneKeepsTheSignAndGivesTheUnitVector) {
  for (float v : {-3.5f, 0.0f, 2.25f}) {
    Matrix a = {v, 7.0f};  // ND = 2: the entry below is not part of the matrix
    std::vector<float> e(1);
    EIGK(a.data(), e.data(), 1, 2);
    EXPECT_EQ(e[0], v);
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_EQ(a[1], 7.0f);
  }
}

TEST(EIGK, OrderTwoClosedFormGivesSignedValuesAndTheSignRule) {
  struct Case {
    float a11, a12, a22;
  };
  for (const Case& c : {Case{2, 1, 2}, Case{-1, 3, 4}, Case{-5, -0.5f, -6}, Case{1, -2, 1}, Case{0, 1, 0}}) {
    Matrix a = {c.a11, c.a12, c.a12, c.a22};
    std::vector<float> e(2);
    EIGK(a.data(), e.data(), 2, 2);
    const double a11 = static_cast<double>(c.a11), a12 = static_cast<double>(c.a12), a22 = static_cast<double>(c.a22);
    const double t = a11 + a22, d = std::sqrt((a11 - a22) * (a11 - a22) + 4.0 * a12 * a12);
    EXPECT_NEAR(e[0], 0.5 * (t + d), 1e-5 * (1 + std::fabs(t) + d));
    EXPECT_NEAR(e[1], 0.5 * (t - d), 1e-5 * (1 + std::fabs(t) + d));
    EXPECT_GE(e[0], e[1]);
    EXPECT_GE(a[1], 0.0f) << "second component of vector 1";
    EXPECT_LE(a[3], 0.0f) << "second component of vector 2";
    EXPECT_LT(orthonormalityError(a, 2, 2), 1e-6);
    for (int j = 0; j < 2; ++j) {  // A v = E v
      const float v1 = a[2 * j], v2 = a[2 * j + 1];
      EXPECT_NEAR(c.a11 * v1 + c.a12 * v2, e[j] * v1, 1e-5 * (1 + d));
      EXPECT_NEAR(c.a12 * v1 + c.a22 * v2, e[j] * v2, 1e-5 * (1 + d));
    }
  }
}

TEST(EIGK, OrderTwoDiagonalGivesUnitVectorsInsteadOfDividingByZero) {
  struct Case {
    float a11, a22;
    float e1, e2;
    float v[4];
  };
  const Case cases[] = {
      {3, 1, 3, 1, {1, 0, 0, -1}},     // a(1,1) > a(2,2)
      {1, 3, 3, 1, {0, 1, 1, 0}},      // a(1,1) < a(2,2)
      {2, 2, 2, 2, {1, 0, 0, -1}},     // equal: both closed-form vectors vanish
      {-4, -1, -1, -4, {0, 1, 1, 0}},  // negative diagonal
      {0, 0, 0, 0, {1, 0, 0, -1}},     // zero matrix
  };
  for (const Case& c : cases) {
    Matrix a = {c.a11, 0, 0, c.a22};
    std::vector<float> e(2);
    EIGK(a.data(), e.data(), 2, 2);
    EXPECT_EQ(e[0], c.e1);
    EXPECT_EQ(e[1], c.e2);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a[k], c.v[k]) << "diag(" << c.a11 << "," << c.a22 << ") entry " << k;
  }
}

TEST(EIGK, NegativeEigenvalueReturnsItsAbsoluteValueAndTheReversedVector) {
  Matrix a = {-5, 0, 0, 0, 1, 0, 0, 0, 2};
  std::vector<float> e(3);
  EIGK(a.data(), e.data(), 3, 3);
  EXPECT_EQ(e, (std::vector<float>{5, 2, 1}));
  EXPECT_EQ(a[0], -1.0f);
  EXPECT_EQ(a[1], 0.0f);
  EXPECT_EQ(a[2], 0.0f);
  EXPECT_EQ(std::fabs(a[5]), 1.0f);  // vector of 2 is e3
  EXPECT_EQ(std::fabs(a[7]), 1.0f);  // vector of 1 is e2
}

TEST(EIGK, OrderedPositiveDiagonalIsLeftUnrotated) {
  const int N = 4, ND = 6;
  Matrix a(ND * N, 99.0f);
  const float d[N] = {4, 3, 2, 0.5f};
  for (int j = 1; j <= N; ++j)
    for (int i = 1; i <= N; ++i) a[(j - 1) * ND + (i - 1)] = (i == j) ? d[j - 1] : 0.0f;
  std::vector<float> e(N);
  EIGK(a.data(), e.data(), N, ND);
  for (int j = 1; j <= N; ++j) {
    EXPECT_EQ(e[j - 1], d[j - 1]);
    for (int i = 1; i <= N; ++i) EXPECT_EQ(at(a, ND, i, j), i == j ? 1.0f : 0.0f);
    for (int i = N + 1; i <= ND; ++i) EXPECT_EQ(at(a, ND, i, j), 99.0f) << "rows beyond N are not touched";
  }
}

TEST(EIGK, DiagonalOutOfOrderHasItsColumnsExchanged) {
  Matrix a = {1, 0, 0, 0, 3, 0, 0, 0, 2};
  std::vector<float> e(3);
  EIGK(a.data(), e.data(), 3, 3);
  EXPECT_EQ(e, (std::vector<float>{3, 2, 1}));
  EXPECT_EQ(std::fabs(at(a, 3, 2, 1)), 1.0f);
  EXPECT_EQ(std::fabs(at(a, 3, 3, 2)), 1.0f);
  EXPECT_EQ(std::fabs(at(a, 3, 1, 3)), 1.0f);
  EXPECT_EQ(orthonormalityError(a, 3, 3), 0.0);
}

TEST(EIGK, AllZeroMatrixGivesZeroValuesAndTheIdentity) {
  Matrix a(16, 0.0f);
  std::vector<float> e(4, -1.0f);
  EIGK(a.data(), e.data(), 4, 4);
  for (int j = 1; j <= 4; ++j) {
    EXPECT_EQ(e[j - 1], 0.0f);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(at(a, 4, i, j), i == j ? 1.0f : 0.0f);
  }
}

TEST(EIGK, ZeroColumnsBecomeUnitVectorsOrthogonalToTheOthers) {
  {
    Matrix a = {0, 0, 0, 0, 1, 0, 0, 0, 2};
    std::vector<float> e(3);
    EIGK(a.data(), e.data(), 3, 3);
    EXPECT_EQ(e, (std::vector<float>{2, 1, 0}));
    EXPECT_EQ(at(a, 3, 1, 3), 1.0f);
    EXPECT_EQ(at(a, 3, 2, 3), 0.0f);
    EXPECT_EQ(at(a, 3, 3, 3), 0.0f);
  }
  {  // two zero rows and columns: both completed, mutually orthogonal
    Matrix a = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3};
    std::vector<float> e(4);
    EIGK(a.data(), e.data(), 4, 4);
    EXPECT_EQ(e, (std::vector<float>{3, 0, 0, 0}));
    EXPECT_LT(orthonormalityError(a, 4, 4), 1e-7);
  }
}

TEST(EIGK, RankDeficientMatrixResolvesItsNonzeroEigenpairs) {
  const int N = 5;
  Matrix a = test::symmetricWithSpectrum({3, 1, 0, 0, 0}, 7);
  const Matrix a0 = a;
  std::vector<float> e(N);
  EIGK(a.data(), e.data(), N, N);
  ASSERT_TRUE(allFinite(a, e));
  EXPECT_NEAR(e[0], 3.0f, 1e-5);
  EXPECT_NEAR(e[1], 1.0f, 1e-5);
  for (int j = 3; j <= N; ++j) EXPECT_LT(e[j - 1], 1e-5f);
  EXPECT_LT(orthonormalityError(a, N, N, 2), 1e-5);
  for (int j = 1; j <= 2; ++j)
    for (int i = 1; i <= N; ++i) {
      double s = 0.0;
      for (int k = 1; k <= N; ++k) s += static_cast<double>(at(a0, N, i, k)) * static_cast<double>(at(a, N, k, j));
      EXPECT_NEAR(s, static_cast<double>(e[j - 1]) * static_cast<double>(at(a, N, i, j)), 1e-5);
    }
}

TEST(EIGK, TinyMatricesEndWithFiniteOrderedResults) {
  const std::vector<std::vector<double>> spectra = {
      {1e-21, 2e-21, -3e-21},         // the tolerance underflows to 0
      {1e-30, 5e-31, 2e-31, -1e-31},  // p, q and the squares underflow
      {1e-42, 3e-42, 2e-42},          // denormal entries
  };
  unsigned seed = 11;
  for (const auto& lambda : spectra) {
    const int N = static_cast<int>(lambda.size());
    Matrix a = test::symmetricWithSpectrum(lambda, seed++);
    std::vector<float> e(N);
    EIGK(a.data(), e.data(), N, N);
    EXPECT_TRUE(allFinite(a, e));
    for (int j = 1; j < N; ++j) EXPECT_GE(e[j - 1], e[j]);
    for (int j = 1; j <= N; ++j) {
      double len = 0.0;
      for (int i = 1; i <= N; ++i) len += static_cast<double>(at(a, N, i, j)) * static_cast<double>(at(a, N, i, j));
      EXPECT_NEAR(len, 1.0, 1e-2) << "column " << j;
    }
  }
}

// Entries beyond the range whose squares single precision holds: the
// results are those of the matrix scaled to unit size, the eigenvalues scaled
// back (the closed form of order 2 once gave NaN for entries near 1e28).
TEST(EIGK, HugeAndTinyMatricesGiveTheScaledResultsOfAUnitSizedOne) {
  for (const int N : {2, 3, 5}) {
    std::vector<double> lambda;
    for (int j = 0; j < N; ++j) lambda.push_back(3.0 - 1.3 * j);
    const Matrix unit = test::symmetricWithSpectrum(lambda, 5u + static_cast<unsigned>(N));
    Matrix a0 = unit;
    std::vector<float> e0(N);
    EIGK(a0.data(), e0.data(), N, N);
    for (const float factor : {0x1p90f, 0x1p-90f}) {
      Matrix a = unit;
      for (float& v : a) v *= factor;
      std::vector<float> e(N);
      EIGK(a.data(), e.data(), N, N);
      ASSERT_TRUE(allFinite(a, e)) << "N " << N << " factor " << factor;
      for (int j = 0; j < N; ++j) EXPECT_EQ(e[j], e0[j] * factor) << "N " << N << " value " << j;
      EXPECT_EQ(a, a0) << "N " << N;
    }
  }
}

// The process diagonalizes A'A: eigenvalues 3 and -3 both give |lambda| = 3,
// and their two columns span the pair's subspace (not necessarily the
// eigenvectors themselves); the third column is the eigenvector of 1.
TEST(EIGK, OppositeEigenvaluesOfEqualMagnitudeShareTheirSubspace) {
  const int N = 3;
  const unsigned seed = 21;
  const Matrix a0 = test::symmetricWithSpectrum({3, -3, 1}, seed);
  const std::vector<double> q = test::randomOrthogonal(N, seed);
  Matrix a = a0;
  std::vector<float> e(N);
  EIGK(a.data(), e.data(), N, N);
  EXPECT_NEAR(e[0], 3.0f, 1e-5);
  EXPECT_NEAR(e[1], 3.0f, 1e-5);
  EXPECT_NEAR(e[2], 1.0f, 1e-5);
  for (int j = 1; j <= 2; ++j) {
    double inPair = 0.0;
    for (int l = 0; l < 2; ++l) {
      double d = 0.0;
      for (int i = 1; i <= N; ++i) d += static_cast<double>(at(a, N, i, j)) * q[l * N + (i - 1)];
      inPair += d * d;
    }
    EXPECT_NEAR(inPair, 1.0, 1e-5) << "column " << j;
  }
  double d3 = 0.0;
  for (int i = 1; i <= N; ++i) d3 += static_cast<double>(at(a, N, i, 3)) * q[2 * N + (i - 1)];
  EXPECT_NEAR(std::fabs(d3), 1.0, 1e-5);
}

#ifdef KORVEX_HAVE_LAPACKE

struct Spectrum {
  const char* name;
  std::vector<double> (*make)(int N);
  bool resolved;  // no eigenvalue far below the tolerance of the process
};

std::vector<double> spread(int N) {
  std::vector<double> l(N);
  for (int i = 0; i < N; ++i) l[i] = 1.0 + 2.0 * i;
  return l;
}
std::vector<double> mixedSigns(int N) {  // distinct absolute values
  std::vector<double> l(N);
  for (int i = 0; i < N; ++i) l[i] = (i % 2 ? -1.0 : 1.0) * (0.5 + 1.3 * i);
  return l;
}
std::vector<double> negative(int N) {
  std::vector<double> l(N);
  for (int i = 0; i < N; ++i) l[i] = -(1.0 + i * i);
  return l;
}
std::vector<double> clustered(int N) {  // groups of three within 1e-5 relative
  std::vector<double> l(N);
  for (int i = 0; i < N; ++i) l[i] = 10.0 * (1 + i / 3) + 1e-4 * (i % 3);
  return l;
}
std::vector<double> wideRange(int N) {
  std::vector<double> l(N);
  for (int i = 0; i < N; ++i) l[i] = std::pow(10.0, -4.0 * i / std::max(1, N - 1)) * (i % 3 == 2 ? -1 : 1);
  return l;
}

const Spectrum kSpectra[] = {{"spread", spread, true},
                             {"mixed signs", mixedSigns, true},
                             {"negative", negative, true},
                             {"clustered", clustered, true},
                             {"wide range", wideRange, false}};

// Against LAPACK's dsyev on the same single-precision matrix: eigenvalues to
// single-precision accuracy (signed for order 2, absolute values otherwise),
// eigenvectors up to sign where the eigenvalue is separated from the others,
// and the invariant subspace where it is clustered.
TEST(EIGK, AgreesWithLapackOnRandomSymmetricMatrices) {
  unsigned seed = 100;
  for (int N : {2, 3, 4, 5, 6, 8, 10, 13, 17, 20, 25, 32, 40}) {
    for (const Spectrum& sp : kSpectra) {
      const int ND = N + (N % 3);
      Matrix a = test::symmetricWithSpectrum(sp.make(N), seed++, ND);
      std::vector<double> ref(static_cast<size_t>(N) * N), w(N);
      for (int j = 1; j <= N; ++j)
        for (int i = 1; i <= N; ++i) ref[(j - 1) * N + (i - 1)] = static_cast<double>(at(a, ND, i, j));
      ASSERT_EQ(LAPACKE_dsyev(LAPACK_COL_MAJOR, 'V', 'U', N, ref.data(), N, w.data()), 0);
      // Reference order: EIGK's (signed descending for N = 2, |value| descending otherwise).
      std::vector<int> order(N);
      for (int i = 0; i < N; ++i) order[i] = i;
      auto key = [&](int i) { return N == 2 ? w[i] : std::fabs(w[i]); };
      std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return key(x) > key(y); });
      double norm = 0.0;
      for (double v : w) norm = std::max(norm, std::fabs(v));

      std::vector<float> e(N);
      EIGK(a.data(), e.data(), N, ND);
      SCOPED_TRACE(::testing::Message() << "N=" << N << " " << sp.name);
      ASSERT_TRUE(allFinite(a, e));
      // The process stops when every |2p| < 1e-6 s / N (s = sum of squares
      // of A): small eigenpairs are resolved only to that absolute tolerance.
      double s = 0.0;
      for (double v : w) s += v * v;
      const double tol = 1e-6 * s / N;
      for (int i = 1; i <= N; ++i)
        for (int j = i + 1; j <= N; ++j) {
          double d = 0.0;
          for (int k = 1; k <= N; ++k) d += static_cast<double>(at(a, ND, k, i)) * static_cast<double>(at(a, ND, k, j));
          const double ei = static_cast<double>(e[i - 1]), ej = static_cast<double>(e[j - 1]);
          EXPECT_LT(std::fabs(d), (N == 2 ? 0.0 : tol / (ei * ej)) + 2e-6 * N) << "columns " << i << "," << j;
        }
      for (int j = 0; j < N; ++j) {
        // Eigenvalues below the tolerance's square root share their columns
        // (the process never rotates such columns against each other).
        EXPECT_NEAR(e[j], key(order[j]), 2e-6 * N * norm + (sp.resolved ? 0.0 : std::sqrt(tol)))
            << "eigenvalue " << j + 1;
        if (!sp.resolved && std::fabs(key(order[j])) < 0.1 * norm) continue;
        // Up to sign against the reference vector where the value stands
        // apart, with an angle bound from rounding (eps |A| / gap) and from
        // the stopping tolerance (tol / gap of the squares); against the
        // invariant subspace of a tight cluster that stands apart.
        const double lj = key(order[j]);
        double gapIn = 1e300, gapOut = 1e300, sqIn = 1e300, sqOut = 1e300, near = 0.0, dot = 0.0;
        for (int l = 0; l < N; ++l) {
          double d = 0.0;
          for (int i = 1; i <= N; ++i) d += static_cast<double>(at(a, ND, i, j + 1)) * ref[l * N + (i - 1)];
          if (l == order[j]) {
            dot = d;
            continue;
          }
          const double dist = std::fabs(key(l) - lj), sq = std::fabs(key(l) * key(l) - lj * lj);
          if (dist <= 1e-3 * norm) {
            near += d * d;
            gapIn = std::min(gapIn, dist);
            sqIn = std::min(sqIn, sq);
          } else {
            gapOut = std::min(gapOut, dist);
            sqOut = std::min(sqOut, sq);
          }
        }
        near += dot * dot;
        const double angle = 1e-6 * N * norm / std::min(gapIn, gapOut) + (N == 2 ? 0.0 : tol / std::min(sqIn, sqOut));
        const double angleOut = 1e-6 * N * norm / gapOut + (N == 2 ? 0.0 : tol / sqOut);
        if (angle < 0.1) {
          EXPECT_NEAR(std::fabs(dot), 1.0, 2 * angle * angle + 1e-6) << "vector " << j + 1;
        } else if (angleOut < 0.1) {
          EXPECT_NEAR(near, 1.0, 2 * angleOut * angleOut + 1e-6) << "subspace of vector " << j + 1;
        }
      }
    }
  }
}

#endif  // KORVEX_HAVE_LAPACKE

}  // namespace
}  // namespace korvex
