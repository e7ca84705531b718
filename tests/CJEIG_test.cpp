#include "kernels/CJEIG.h"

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

struct Result {
  Matrix V, W, X, H;
  std::vector<float> E;
};

// Runs CJEIG with every work array sized as the callers size them and the
// H matrix at a leading dimension larger than K.
Result run(const Matrix& A, int N, int K, int ISTART = 1, Matrix V0 = {}) {
  const int ND = K + 2;
  Result r;
  r.V = V0.empty() ? Matrix(static_cast<size_t>(N) * K, 5.0f) : V0;
  r.W.assign(static_cast<size_t>(N) * K, 0.0f);
  r.X.assign(static_cast<size_t>(N) * K, 0.0f);
  r.H.assign(static_cast<size_t>(ND) * K, 0.0f);
  r.E.assign(K, 0.0f);
  CJEIG(A.data(), r.V.data(), r.W.data(), N, K, r.H.data(), r.X.data(), r.E.data(), ISTART, ND);
  return r;
}

double dot(const Matrix& a, int ja, const Matrix& b, int jb, int N) {
  double s = 0.0;
  for (int i = 0; i < N; ++i) s += static_cast<double>(a[ja * N + i]) * static_cast<double>(b[jb * N + i]);
  return s;
}

double orthonormalityError(const Matrix& v, int N, int K) {
  double worst = 0.0;
  for (int i = 0; i < K; ++i)
    for (int j = 0; j < K; ++j) worst = std::max(worst, std::fabs(dot(v, i, v, j, N) - (i == j ? 1.0 : 0.0)));
  return worst;
}

bool allFinite(const Result& r) {
  for (const Matrix* m : {&r.V, &r.W, &r.X})
    for (float v : *m)
      if (!std::isfinite(v)) return false;
  for (float v : r.E)
    if (!std::isfinite(v)) return false;
  return true;
}

TEST(CJEIG, OneVectorReturnsAfterOneIterationWithTheNormalizedFirstColumn) {
  const int N = 4;
  const Matrix A = {4, 1, -2, 0.5f, 1, 3, 0, 1, -2, 0, 2, 1, 0.5f, 1, 1, 1};
  const Result r = run(A, N, 1);
  double len = 0.0;
  for (int i = 0; i < N; ++i) len += static_cast<double>(A[i]) * static_cast<double>(A[i]);
  len = std::sqrt(len);
  for (int i = 0; i < N; ++i) {
    EXPECT_NEAR(r.V[i], static_cast<double>(A[i]) / len, 1e-7) << i;
    EXPECT_FLOAT_EQ(r.W[i], A[i]) << "W = A V U";
    EXPECT_EQ(r.X[i], r.V[i]);
  }
  EXPECT_FLOAT_EQ(r.E[0], A[0]) << "the projected 1 x 1 matrix e1' A e1";
}

TEST(CJEIG, GuardColumnIsNeverTested) {
  // diag(2, 1) from the identity: the first iteration keeps column 1 and
  // reverses column 2 (the 2 x 2 sign rule); the second would reverse it back.
  // Returning with column 2 reversed shows that only column 1 was tested.
  const Matrix A = {2, 0, 0, 1};
  const Result r = run(A, 2, 2);
  EXPECT_EQ(r.V, (Matrix{1, 0, 0, -1}));
  EXPECT_EQ(r.E, (std::vector<float>{2, 1}));
}

TEST(CJEIG, RankDeficiencyKeepsTheBasisOrthonormalAndFinite) {
  struct Case {
    const char* name;
    int N, K;
    std::vector<double> lambda;
  };
  const Case cases[] = {
      {"rank 1, K = 3", 5, 3, {5, 0, 0, 0, 0}},
      {"rank 2, K = 4", 6, 4, {3, -2, 0, 0, 0, 0}},
      {"zero matrix, K = 3", 4, 3, {0, 0, 0, 0}},
  };
  unsigned seed = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Matrix A = test::symmetricWithSpectrum(c.lambda, seed++);
    const Result r = run(A, c.N, c.K);
    ASSERT_TRUE(allFinite(r));
    EXPECT_LT(orthonormalityError(r.V, c.N, c.K), 1e-5);
    EXPECT_EQ(r.X, r.V);
    EXPECT_NEAR(r.E[0], std::fabs(c.lambda[0]), 1e-5);
  }
  {  // the zero matrix from the identity keeps the identity
    const Result r = run(Matrix(16, 0.0f), 4, 3);
    EXPECT_EQ(r.V, (Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));
  }
  {  // K = 1 and A e1 = 0: the first axis
    const Matrix A = {0, 0, 0, 0, 2, 1, 0, 1, 3};
    const Result r = run(A, 3, 1);
    EXPECT_EQ(r.V, (Matrix{1, 0, 0}));
    EXPECT_EQ(r.E[0], 0.0f);
  }
}

#ifdef KORVEX_HAVE_LAPACKE

// The wanted eigenvalues stand well apart from the rest (ratio at most 1/4),
// so 30 iterations are far more than enough for the tested columns.
std::vector<double> spectrum(int N, int wanted, bool negativeSecond) {
  std::vector<double> l(N);
  const double top[] = {30, 18, 10, 6};
  for (int i = 0; i < N; ++i) l[i] = i < wanted ? top[i] : 1.5 * std::cos(1.0 + 2.1 * i);
  if (negativeSecond && wanted >= 2) l[1] = -l[1];
  return l;
}

// A matrix of entries near 1e30 (or 1e-30): the squared lengths of A V U
// overflow (underflow) single precision unless they are formed from a scaled
// copy; the basis is then that of the unit-sized matrix.
TEST(CJEIG, HugeAndTinyMatricesGiveTheBasisOfAUnitSizedOne) {
  const int N = 6, K = 3;
  const Matrix unit = test::symmetricWithSpectrum({5.0, 3.0, 1.5, 0.5, 0.2, 0.1}, 17u);
  const Result ref = run(unit, N, K);
  for (const float factor : {0x1p100f, 0x1p-100f}) {
    Matrix a = unit;
    for (float& v : a) v *= factor;
    const Result r = run(a, N, K);
    ASSERT_TRUE(allFinite(r)) << factor;
    EXPECT_LT(orthonormalityError(r.V, N, K), 1e-5) << factor;
    EXPECT_EQ(r.V, ref.V) << factor;
    for (int j = 0; j < K; ++j) EXPECT_FLOAT_EQ(r.E[j], ref.E[j] * factor) << factor;
  }
}

TEST(CJEIG, DominantEigenpairsAgreeWithLapack) {
  unsigned seed = 500;
  for (int N : {3, 4, 6, 9, 15, 24, 40})
    for (int wanted = 1; wanted <= 4 && wanted + 1 <= N; ++wanted)
      for (bool neg : {false, true}) {
        if (neg && wanted < 2) continue;  // K = 2 orders signed values: keep the dominant one positive
        const int K = wanted + 1;
        const std::vector<double> lambda = spectrum(N, wanted, neg);
        const Matrix A = test::symmetricWithSpectrum(lambda, seed++);
        std::vector<double> ref(A.begin(), A.end()), w(N);
        ASSERT_EQ(LAPACKE_dsyev(LAPACK_COL_MAJOR, 'V', 'U', N, ref.data(), N, w.data()), 0);
        std::vector<int> order(N);
        for (int i = 0; i < N; ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](int x, int y) { return std::fabs(w[x]) > std::fabs(w[y]); });

        SCOPED_TRACE(::testing::Message() << "N=" << N << " K=" << K << (neg ? " negative second" : ""));
        const Result r = run(A, N, K);
        ASSERT_TRUE(allFinite(r));
        EXPECT_LT(orthonormalityError(r.V, N, K), 1e-5);
        EXPECT_EQ(r.X, r.V);
        for (int j = 0; j < wanted; ++j) {
          const double expected = K == 2 ? w[order[j]] : std::fabs(w[order[j]]);
          EXPECT_NEAR(r.E[j], expected, 2e-6 * N * 30) << "eigenvalue " << j + 1;
          double d = 0.0;
          for (int i = 0; i < N; ++i) d += static_cast<double>(r.V[j * N + i]) * ref[order[j] * N + i];
          EXPECT_NEAR(std::fabs(d), 1.0, 1e-6) << "vector " << j + 1;
          double maxdiff = 0.0;
          for (int i = 0; i < N; ++i)
            maxdiff = std::max(
                maxdiff, std::fabs(std::fabs(static_cast<double>(r.V[j * N + i])) - std::fabs(ref[order[j] * N + i])));
          EXPECT_LT(maxdiff, 2e-5) << "vector " << j + 1;
        }
        // W = A V U of the last iteration = V R with R upper triangular.
        for (int i = 0; i < K; ++i)
          for (int j = 0; j < i; ++j)
            EXPECT_NEAR(dot(r.V, i, r.W, j, N), 0.0, 1e-5 * 30) << "(V'W)(" << i + 1 << "," << j + 1 << ")";
      }
}

#endif  // KORVEX_HAVE_LAPACKE

}  // namespace
}  // namespace korvex
