#include "kernels/MINV.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/units.h"
#include "tests/support/report_capture.h"
#include "tests/support/symmetric_matrix.h"

namespace korvex {
namespace {

using Matrix = std::vector<float>;

float at(const Matrix& a, int ld, int i, int j) { return a[static_cast<size_t>(j - 1) * ld + (i - 1)]; }

// Largest |(B A - I)(i,j)| with B at leading dimension ldb, A at lda.
double inverseError(const Matrix& b, int ldb, const Matrix& a, int lda, int N) {
  double worst = 0.0;
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j) {
      double s = 0.0;
      for (int k = 1; k <= N; ++k) s += static_cast<double>(at(b, ldb, i, k)) * static_cast<double>(at(a, lda, k, j));
      worst = std::max(worst, std::fabs(s - (i == j ? 1.0 : 0.0)));
    }
  return worst;
}

// Q1 diag(s) Q2' with singular values in [1, 3]: condition at most 3.
Matrix wellConditioned(int N, int ld, unsigned seed) {
  const std::vector<double> q1 = test::randomOrthogonal(N, seed), q2 = test::randomOrthogonal(N, seed + 7777);
  Matrix a(static_cast<size_t>(ld) * N, -7.0f);
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) {
      double s = 0.0;
      for (int l = 0; l < N; ++l) s += q1[l * N + i] * (1.0 + 2.0 * l / std::max(1, N - 1)) * q2[l * N + j];
      a[j * ld + i] = static_cast<float>(s);
    }
  return a;
}

TEST(MINV, IdentityIsItsOwnInverse) {
  for (int N = 1; N <= 8; ++N) {
    Matrix a(N * N, 0.0f);
    for (int i = 0; i < N; ++i) a[i * N + i] = 1.0f;
    const Matrix id = a;
    MINV(a.data(), N, N);
    EXPECT_EQ(a, id) << "N=" << N;
  }
}

TEST(MINV, ClosedFormsForOrdersOneAndTwo) {
  Matrix a1 = {4.0f};
  MINV(a1.data(), 1, 1);
  EXPECT_EQ(a1[0], 0.25f);
  Matrix a2 = {4, 2, 99, 7, 6, 99};  // [[4, 7], [2, 6]] at ND = 3 (third row unused)
  MINV(a2.data(), 2, 3);
  EXPECT_FLOAT_EQ(a2[0], 0.6f);
  EXPECT_FLOAT_EQ(a2[1], -0.2f);
  EXPECT_FLOAT_EQ(a2[3], -0.7f);
  EXPECT_FLOAT_EQ(a2[4], 0.4f);
  EXPECT_EQ(a2[2], 99.0f);
  EXPECT_EQ(a2[5], 99.0f);
  Matrix tiny = {1e-15f, 0, 0, 2e-15f};  // small but regular: no stop
  MINV(tiny.data(), 2, 2);
  EXPECT_FLOAT_EQ(tiny[0], 1e15f);
  EXPECT_FLOAT_EQ(tiny[3], 5e14f);
}

TEST(MINV, InverseTimesMatrixIsTheIdentityUpToOrderFifteen) {
  unsigned seed = 1;
  for (int N = 1; N <= 15; ++N)
    for (int extra : {0, 3}) {
      const int ND = N + extra;
      const Matrix a0 = wellConditioned(N, ND, seed++);
      Matrix a = a0;
      MINV(a.data(), N, ND);
      EXPECT_LT(inverseError(a, ND, a0, ND, N), 3e-6 * N) << "N=" << N << " ND=" << ND;
      EXPECT_LT(inverseError(a0, ND, a, ND, N), 3e-6 * N) << "N=" << N << " ND=" << ND;
    }
}

TEST(MINV, LeadingDimensionAboveOrderKeepsStorageBeyondThePackedBlock) {
  const int N = 4, ND = 6;
  const Matrix a0 = wellConditioned(N, ND, 42);
  Matrix a = a0;
  a.resize(a.size() + 5, 55.0f);  // storage after the last column
  MINV(a.data(), N, ND);
  EXPECT_LT(inverseError(a, ND, a0, ND, N), 2e-5);
  for (int j = 1; j <= N; ++j)
    for (int i = N + 1; i <= ND; ++i) {
      const int pos = (j - 1) * ND + (i - 1);
      if (pos >= N * N) {
        EXPECT_EQ(a[pos], -7.0f) << "row " << i << " of column " << j;
      }
    }
  for (size_t k = static_cast<size_t>(ND) * N; k < a.size(); ++k) EXPECT_EQ(a[k], 55.0f);
}

// The singular-matrix stop: the message goes to the report and then to the
// console, and the run
// ends with a non-zero status. runMINV runs MINV over a fresh unit table and
// returns the exit status it ended the run with (-1 when it returned) and
// what the screen and the report then show.
struct Stop {
  int status;
  std::string screen, report;
};
Stop runMINV(Matrix a, int N) {
  test::ReportCapture cap;
  int status = -1;
  try {
    MINV(a.data(), N, N);
  } catch (const RunEnded& e) {
    status = e.status;
  }
  const std::string report = cap.report();
  return {status, cap.screen(), report};
}

const char kSingular[] = "\n KORVEX FATAL ERROR:  INVERSE OF A SINGULAR MATRIX ATTEMPED.\n";

TEST(MINVStop, ZeroRowEndsTheRunWithTheMessageOnReportAndConsole) {
  const Stop s = runMINV({1, 0, 3, 2, 0, 1, 4, 0, 5}, 3);  // row 2 is zero
  EXPECT_EQ(s.status, 1);
  EXPECT_EQ(s.screen, kSingular);
  EXPECT_EQ(s.report, kSingular);
}

TEST(MINVStop, NegligibleTrailingSubmatrixEndsTheRun) {
  const Stop s = runMINV({1, 0, 0, 0, 1e-21f, -1e-21f, 0, 1e-21f, 1e-21f}, 3);
  EXPECT_NE(s.status, -1);
  EXPECT_EQ(s.screen, kSingular);
}

TEST(MINVStop, SingularOrdersOneAndTwoStopInsteadOfDividingByZero) {
  const struct {
    Matrix a;
    int N;
  } cases[] = {{{0.0f}, 1}, {{1e-21f}, 1}, {{1, 2, 2, 4}, 2}, {{0, 0, 0, 0}, 2}, {{1e-21f, 0, 0, 1e-21f}, 2}};
  for (const auto& c : cases) {
    const Stop s = runMINV(c.a, c.N);
    EXPECT_NE(s.status, -1) << c.a[0];
    EXPECT_EQ(s.screen, kSingular);
  }
}

TEST(MINVStop, OrderAboveThePivotRecordsEndsTheRun) {
  const int N = 31;
  Matrix a(N * N, 0.0f);
  for (int i = 0; i < N; ++i) a[i * N + i] = 1.0f;
  const Stop s = runMINV(a, N);
  EXPECT_NE(s.status, -1);
  EXPECT_EQ(s.screen, "\n KORVEX FATAL ERROR:  ORDER OF MATRIX TO BE INVERTED EXCEEDS 30\n");
}

}  // namespace
}  // namespace korvex
