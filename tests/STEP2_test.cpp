#include "init/STEP2.h"

#include <gtest/gtest.h>

#include "tests/support/vector_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/parameters.h"
#include "core/units.h"
#include "core/view.h"
#include "core/work_area.h"
#include "tests/support/decks.h"
#include "tests/support/problem.h"
#include "tests/support/report_capture.h"
#include "tests/support/run_deck.h"

#ifdef KORVEX_HAVE_LAPACKE
#include <lapacke.h>
#include "core/run.h"
#endif

namespace korvex {
namespace {

namespace fs = std::filesystem;

// Six stimuli of matrix-conditional ratio data unless a test says otherwise.
struct Problem : test::ProblemCards {
  Problem() {
    NROW = 6;
    NWC = 1;
  }
};

// Full N x N matrices, X(i,j) at [(i-1)*N + j-1]; a negative value is missing.
using Matrices = std::vector<std::vector<double>>;

[[maybe_unused]] std::vector<double> loadMatrix(const std::string& path) {
  std::ifstream in(path);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// Runs the start of solutions on a work area filled as the data reader
// leaves it, with the units on files of a fresh folder.
class Step2 : public ::testing::Test {
 protected:
  fs::path dir;
  std::istringstream keyboard;
  std::ostringstream screenOut;
  std::unique_ptr<Console> console;
  WorkArea A;
  bool ended = false;
  int status = 0;
  std::string report, screen, punch;

  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir = fs::temp_directory_path() / ("korvex-step2-" + name + "-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    console = makeConsole(keyboard, screenOut, false);
    openUnits(*console);
    ASSERT_TRUE(openWrite(REPORT, (dir / "KORVEX.OUT").string()));
    ASSERT_TRUE(openWrite(PUNCH, (dir / "NPLT").string()));
  }
  void TearDown() override {
    closeUnits();
    std::error_code ec;
    if (std::getenv("KORVEX_KEEP_RUNS") == nullptr) fs::remove_all(dir, ec);
  }

  void setProblem(const Problem& p) {
    ParameterBlock b = test::problemBlock(p);
    b.TITLE = std::string("STEP2 TEST PROBLEM") + std::string(62, ' ');
    PB = b;
    computePointers();
    A.allocate();
  }

  // The data reader's results: the data vector, the missing flags, the
  // observed counts, the summed data and the squared data of every matrix,
  // and the scratch records of the data.
  void load(const Matrices& m) {
    const int N = PB.N, NS = PB.NS;
    const bool symmetric = PB.NSIM <= 1;
    const Arr3<float> D(test::arr3Of(A.DIST, N, N));
    const Mat<float> S(test::matOf(A.DSUM, N));
    const Mat<int> nobsp(test::matOf(A.NOBSP, NS));
    int c = 0;
    PB.NOBS = 0;
    for (int k = 1; k <= NS; ++k) {
      const auto X = [&](int i, int j) { return m[k - 1][(i - 1) * N + (j - 1)]; };
      int observed = 0;
      for (int i = symmetric ? 2 : 1; i <= N; ++i) {
        int rowObserved = 0;
        for (int j = 1; j <= (symmetric ? i - 1 : N); ++j) {
          ++c;
          const bool missing = i != j && X(i, j) < 0.0;
          A.ORDER[c - 1] = missing ? 1 : 0;
          A.DISP[c - 1] = missing ? PB.MISSING : static_cast<float>(i == j ? 0.0 : X(i, j));
          if (!missing) ++rowObserved;
          S(i, j) = S(i, j) + (missing ? 0.0f : A.DISP[c - 1]);
        }
        if (PB.NWC == 2) nobsp(k, i) = rowObserved;
        observed += rowObserved;
      }
      if (PB.NWC == 1) nobsp(k, 1) = observed;
      PB.NOBS += observed;
      for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) {
          const bool a = X(i, j) >= 0.0, b = X(j, i) >= 0.0;
          double v = a && b ? 0.5 * (X(i, j) + X(j, i)) : (a ? X(i, j) : (b ? X(j, i) : 1.0));
          if (i == j) v = 0.0;
          D(i, j, k) = static_cast<float>(v * v);
        }
    }
    rewindUnit(SCRATCH11);
    writeRecord(SCRATCH11, std::span<const float>(A.DISP.data(), PB.NTOT));
    writeRecord(SCRATCH11, std::span<const float>(A.DIST.data(), PB.NSQS));
    rewindUnit(SCRATCH11);
  }

  // A problem with its data as the data reader leaves them.
  void start(const Problem& p, const Matrices& m) {
    setProblem(p);
    load(m);
  }

  void deck(const std::string& text) {
    const fs::path p = dir / "deck.dek";
    std::ofstream(p, std::ios::binary) << text;
    ASSERT_TRUE(openDeck(p.string()));
  }

  void call(int k) {
    try {
      STEP2(bindRegions(A), k);
    } catch (const RunEnded& e) {
      ended = true;
      status = e.status;
    }
  }

  // Closes the units and collects what the run wrote.
  void finish() {
    closeUnits();
    std::ifstream r(dir / "KORVEX.OUT", std::ios::binary), p(dir / "NPLT", std::ios::binary);
    report.assign(std::istreambuf_iterator<char>(r), {});
    punch.assign(std::istreambuf_iterator<char>(p), {});
    screen = screenOut.str();
  }

  float config(int i, int a) const { return Mat<const float>(test::matOf(A.CONFIG, PB.N))(i, a); }
  float wsubj(int k, int a) const { return Mat<const float>(test::matOf(A.WSUBJ, PB.NS))(k, a); }
  float wstim(int i, int a) const { return Mat<const float>(test::matOf(A.WSTIM, PB.N))(i, a); }
  float dist(int i, int j, int k) const { return Arr3<const float>(test::arr3Of(A.DIST, PB.N, PB.N))(i, j, k); }

  // The rows of the printed initial stimulus space: label, then NDIM values.
  std::vector<std::vector<double>> printedConfiguration() const {
    std::vector<std::vector<double>> rows;
    const std::vector<std::string> ls = test::cards(report);
    auto it = std::find_if(ls.begin(), ls.end(),
                           [](const std::string& l) { return test::contains(l, "INITIAL STIMULUS SPACE"); });
    if (it == ls.end()) return rows;
    it += 3;
    for (; it != ls.end(); ++it) {
      if (it->empty() || test::contains(*it, "COLUMN") || test::contains(*it, "ROW")) continue;
      if (it->size() < 17 || it->find_first_not_of(" 0123456789.-") != std::string::npos) break;
      std::istringstream in(*it);
      std::vector<double> v;
      for (double x; in >> x;) v.push_back(x);
      rows.push_back(v);
    }
    return rows;
  }
};

// Distances of points on a bent curve that leaves the plane only a little:
// Euclidean data that a plane fits well, with a third, small dimension (so
// the scalar products have more non-zero eigenvalues than the solution has
// dimensions). factor2 multiplies the second matrix.
Matrices curveData(int N, int NS, double factor2 = 1.0) {
  Matrices m(NS, std::vector<double>(N * N));
  auto point = [](int i, int k) {
    return std::array<double, 3>{1.0 * i, 0.3 * i * i - 0.1 * (k + 1) * i, 0.4 * std::sin(1.7 * i)};
  };
  for (int k = 0; k < NS; ++k)
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j) {
        const auto a = point(i, k), b = point(j, k);
        double d2 = 0.0;
        for (int c = 0; c < 3; ++c) d2 += (a[c] - b[c]) * (a[c] - b[c]);
        m[k][i * N + j] = std::sqrt(d2) * (k == 1 ? factor2 : 1.0);
      }
  return m;
}

#ifdef KORVEX_HAVE_LAPACKE
class Step2ClassicalScaling : public Step2, public ::testing::WithParamInterface<const char*> {};

// Classical scaling computed independently: double-centring of the squared
// data, the scalar products scaled to the sum of squares N^2, and LAPACK's
// symmetric eigen-decomposition; the printed initial configuration must equal
// the leading eigenvectors times the roots of their eigenvalues, up to sign.
// Data: mean colour distances of Helm (1959) and Ekman's (1954) colour
// similarities as 1 - s (tests/data, with their sources).
TEST_P(Step2ClassicalScaling, PrintedConfigurationEqualsLapackClassicalScaling) {
  const std::vector<double> d =
      loadMatrix(std::string(KORVEX_SOURCE_DIR) + "/tests/data/" + GetParam() + "-dissim.txt");
  int N = 0;
  while (N * N < static_cast<int>(d.size())) ++N;
  ASSERT_GE(N, 4) << "data file missing";
  ASSERT_EQ(N * N, static_cast<int>(d.size()));
  Problem p;
  p.NROW = N;
  p.NDIM = 2;
  p.INITX = 1;
  start(p, Matrices{d});
  call(1);
  finish();

  std::vector<double> B(N * N), c(N, 0.0);
  double g = 0.0;
  for (int j = 0; j < N; ++j) {
    for (int i = 0; i < N; ++i) c[j] += d[i * N + j] * d[i * N + j];
    g += c[j];
    c[j] /= N;
  }
  g /= static_cast<double>(N) * N;
  double s = 0.0;
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) {
      B[i + j * N] = -0.5 * (d[i * N + j] * d[i * N + j] - c[i] - c[j] + g);
      s += B[i + j * N] * B[i + j * N];
    }
  const double f = std::sqrt(N * N / s);
  for (double& b : B) b *= f;
  std::vector<double> w(N);
  ASSERT_EQ(LAPACKE_dsyev(LAPACK_COL_MAJOR, 'V', 'U', N, B.data(), N, w.data()), 0);
  ASSERT_LT(w[N - 3] / w[N - 2], 0.9) << "leading eigenvalues not separated";
  ASSERT_LT(w[N - 2] / w[N - 1], 0.9) << "leading eigenvalues not separated";

  const auto rows = printedConfiguration();
  ASSERT_EQ(static_cast<int>(rows.size()), N) << report;
  for (int a = 1; a <= 2; ++a) {
    const int col = N - a;  // dsyev gives ascending eigenvalues
    const double root = std::sqrt(w[col]);
    double dot = 0.0;
    for (int i = 0; i < N; ++i) dot += B[i + col * N] * rows[i][a];
    const double sign = dot < 0.0 ? -1.0 : 1.0;
    for (int i = 0; i < N; ++i) {
      EXPECT_EQ(rows[i][0], i + 1);
      EXPECT_NEAR(rows[i][a], sign * B[i + col * N] * root, 1.0e-4) << "point " << i + 1 << " dimension " << a;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PublishedData, Step2ClassicalScaling, ::testing::Values("helm", "ekman"));
#endif

// With one dimension the two Ritz values come signed; when both are negative
// the configuration takes the eigenvector of the larger one scaled by the
// root of its magnitude, never a NaN.
TEST_F(Step2, NegativeLeadingEigenvalueUsesTheRootOfItsMagnitude) {
  const int N = 6;
  Problem p;
  p.NROW = N;
  p.NDIM = 1;
  setProblem(p);
  // B = -10 v1 v1' - 9 v2 v2' + 1 v3 v3' with centred orthonormal v.
  std::vector<double> v(3 * N);
  for (int l = 0; l < 3; ++l)
    for (int i = 0; i < N; ++i) v[l * N + i] = std::cos(M_PI * (l + 1) * (i + 0.5) / N);
  for (int l = 0; l < 3; ++l) {
    double n = 0.0;
    for (int i = 0; i < N; ++i) n += v[l * N + i] * v[l * N + i];
    for (int i = 0; i < N; ++i) v[l * N + i] /= std::sqrt(n);
  }
  const double lambda[3] = {-10.0, -9.0, 1.0};
  std::vector<double> B(N * N, 0.0);
  for (int l = 0; l < 3; ++l)
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j) B[i * N + j] += lambda[l] * v[l * N + i] * v[l * N + j];
  load(Matrices{std::vector<double>(N * N, 1.0)});
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j)
      Arr3<float>(test::arr3Of(A.DIST, N, N))(i, j, 1) =
          static_cast<float>(B[(i - 1) * N + i - 1] + B[(j - 1) * N + j - 1] - 2.0 * B[(i - 1) * N + j - 1]);
  call(1);
  finish();
  // The eigenvalues after the scaling to the sum of squares N^2.
  const double f = std::sqrt(N * N / (100.0 + 81.0 + 1.0));
  double dot = 0.0, squares = 0.0;
  for (int i = 1; i <= N; ++i) {
    ASSERT_TRUE(std::isfinite(config(i, 1)));
    dot += static_cast<double>(config(i, 1)) * v[N + i - 1];
    squares += static_cast<double>(config(i, 1)) * static_cast<double>(config(i, 1));
  }
  EXPECT_NEAR(squares, 9.0 * f, 1e-3 * 9.0 * f);           // the root of the magnitude 9 f
  EXPECT_GT(std::fabs(dot) / std::sqrt(squares), 0.9999);  // along the eigenvector of -9 f
}

// The simple Euclidean model with ratio data does not call DISTP: the data
// vector and SSTRESS stay as they were, and no iteration-0 line is written.
TEST_F(Step2, SimpleRatioModelStopsBeforeTheFirstDisparities) {
  Problem p;
  p.NROW = 7;
  start(p, curveData(7, 1));
  const std::vector<float> disp(A.DISP.begin(), A.DISP.begin() + PB.NTOT);
  PB.SSTRESS = 123.0f;
  call(1);
  finish();
  EXPECT_FALSE(ended);
  EXPECT_EQ(PB.NDIM, 2);
  EXPECT_EQ(PB.SSTOLD, PB.MISSING);
  EXPECT_EQ(PB.SSTRESS, 123.0f);
  EXPECT_TRUE(std::equal(disp.begin(), disp.end(), A.DISP.begin()));
  EXPECT_TRUE(test::contains(report, "ITERATION HISTORY FOR THE 2  DIMENSIONAL SOLUTION"));
  EXPECT_TRUE(test::contains(report, " SSTRESS (IN SQUARED DISTANCES) FORMULA 1 IS USED."));
  EXPECT_TRUE(test::contains(screen, " SSTRESS (IN SQUARED DISTANCES) FORMULA 1 IS USED."));
  EXPECT_FALSE(test::contains(report, "INITIAL CONFIGURATION"));
  for (const std::string& l : test::cards(report)) EXPECT_NE(l.rfind("          0  ", 0), 0u) << l;
}

// Conditional data: each matrix's scalar products get the sum of squares N^2,
// so two matrices that differ by a positive factor give the same products.
TEST_F(Step2, MatricesDifferingByAFactorGiveTheSameNormalizedProducts) {
  const int N = 7;
  Problem p;
  p.NROW = N;
  p.NS = 2;
  start(p, curveData(N, 2, 1.0));
  const Arr3<float> D(test::arr3Of(A.DIST, N, N));
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j) D(i, j, 2) = 6.25f * D(i, j, 1);
  call(1);
  finish();
  double s = 0.0;
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j) {
      EXPECT_NEAR(dist(i, j, 2), dist(i, j, 1), 1e-5 * (1.0 + std::fabs(static_cast<double>(dist(i, j, 1)))));
      EXPECT_EQ(dist(i, j, 1), dist(j, i, 1));
      s += static_cast<double>(dist(i, j, 1)) * static_cast<double>(dist(i, j, 1));
    }
  EXPECT_NEAR(s, N * N, 1e-3);
}

// Unconditional data share one factor: all matrices together get N^2 NS.
TEST_F(Step2, UnconditionalProductsShareOneFactor) {
  const int N = 6;
  Problem p;
  p.NROW = N;
  p.NS = 2;
  p.NWC = 0;
  start(p, curveData(N, 2, 2.0));
  call(1);
  finish();
  double s1 = 0.0, s2 = 0.0;
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j) {
      s1 += static_cast<double>(dist(i, j, 1)) * static_cast<double>(dist(i, j, 1));
      s2 += static_cast<double>(dist(i, j, 2)) * static_cast<double>(dist(i, j, 2));
    }
  EXPECT_NEAR(s1 + s2, 2.0 * N * N, 1e-2);
  EXPECT_GT(s2, 4.0 * s1);  // the doubled matrix keeps its larger products
}

// A configuration read on square data: no computation, the weights 1.0, the
// listing of what was read, and the punch blocks that read it back.
TEST_F(Step2, ReadConfigurationOnSquareDataIsUsedAsItStands) {
  const int N = 5;
  Problem p;
  p.NROW = N;
  p.INITX = 2;
  p.NPH = 2;
  start(p, curveData(N, 1));
  const std::vector<float> dist0(A.DIST.begin(), A.DIST.begin() + PB.NSQS);
  deck("(2F6.2)\n  1.00  2.00\n -1.50  0.25\n  3.00 -2.00\n  0.00  0.00\n  4.25  1.75\n");
  call(1);
  finish();
  ASSERT_FALSE(ended) << report;
  const float expected[5][2] = {{1.0f, 2.0f}, {-1.5f, 0.25f}, {3.0f, -2.0f}, {0.0f, 0.0f}, {4.25f, 1.75f}};
  for (int i = 1; i <= N; ++i)
    for (int a = 1; a <= 2; ++a) {
      EXPECT_EQ(config(i, a), expected[i - 1][a - 1]);
      EXPECT_EQ(wstim(i, a), 1.0f);
    }
  EXPECT_EQ(wsubj(1, 1), 1.0f);
  EXPECT_EQ(wsubj(1, 2), 1.0f);
  EXPECT_TRUE(std::equal(dist0.begin(), dist0.end(), A.DIST.begin())) << "scalar products were computed";
  EXPECT_EQ(PB.FMT.substr(0, 7), "(2F6.2)");
  EXPECT_TRUE(test::contains(report, " INITIAL CONFIGURATION"));
  EXPECT_TRUE(test::contains(report, " INITIAL STIMULUS SPACE"));
  const auto rows = printedConfiguration();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[2][1], 3.0);
  EXPECT_EQ(rows[2][2], -2.0);
  const std::vector<std::string> pl = test::cards(punch);
  ASSERT_EQ(pl.size(), 6u);
  EXPECT_EQ(pl[0], "(6F13.9)");
  EXPECT_EQ(pl[2], " -1.500000000  0.250000000");
}

// The punch blocks of a weighted model: configuration and subject weights,
// each after its own format line.
TEST_F(Step2, PunchBlocksOfTheSubjectWeightModel) {
  const int N = 6;
  Problem p;
  p.NROW = N;
  p.NS = 3;
  p.NWE = 1;
  p.NPH = 2;
  p.INITX = 2;
  p.INITW = 2;
  start(p, curveData(N, 3));
  deck(
      "(2F5.1)\n  1.0  2.0\n  2.0  1.0\n  3.0  0.0\n  0.0  3.0\n -1.0  1.0\n  1.0 -1.0\n"
      "(2F5.2)\n 0.50 1.00\n 1.00 0.50\n 0.75 0.75\n");
  call(1);
  finish();
  const std::vector<std::string> pl = test::cards(punch);
  ASSERT_EQ(pl.size(), 1u + N + 1u + 3u) << punch;
  EXPECT_EQ(pl[0], "(6F13.9)");
  EXPECT_EQ(pl[N + 1], "(6F13.9)");
  EXPECT_EQ(pl[N + 2], "  0.500000000  1.000000000");
  EXPECT_TRUE(test::contains(report, " INITIAL SUBJECT WEIGHTS"));
}

// Rectangular data: formula 2, the COLUMN and ROW parts of the listing with
// their own labels, the first disparities, and neither an iteration-0 line
// nor a second computation.
TEST_F(Step2, RectangularDataUseFormulaTwoWithoutAnImprovementPass) {
  Problem p;
  p.NROW = 4;
  p.NCOL = 3;
  p.NSIM = 4;
  p.NDTYP = 3;
  p.INITX = 1;
  setProblem(p);
  const int N = 7;
  Matrices m(1, std::vector<double>(N * N, -1.0));
  for (int r = 1; r <= 4; ++r)
    for (int c = 1; c <= 3; ++c) m[0][(3 + r - 1) * N + (c - 1)] = std::fabs(r - 1.3 * c) + 0.1 * r * c;
  for (int i = 0; i < N; ++i) m[0][i * N + i] = 0.0;
  load(m);
  PB.SSTRESS = -7.0f;
  call(1);
  finish();
  ASSERT_FALSE(ended) << report;
  EXPECT_NE(PB.SSTRESS, -7.0f) << "DISTP was not called";
  EXPECT_TRUE(test::contains(report, " SSTRESS (IN SQUARED DISTANCES) FORMULA 2 IS USED."));
  for (const std::string& l : test::cards(report)) EXPECT_NE(l.rfind("          0  ", 0), 0u) << l;
  const std::vector<std::string> ls = test::cards(report);
  auto col = std::find(ls.begin(), ls.end(), "      COLUMN");
  ASSERT_NE(col, ls.end()) << report;
  const std::vector<std::string> expected = {"      COLUMN", "1", "2", "3", "", "         ROW", "1", "2", "3", "4"};
  for (size_t k = 0; k < expected.size(); ++k) {
    ASSERT_NE(col + k, ls.end());
    const std::string& l = *(col + k);
    if (expected[k].size() > 1 || expected[k].empty()) {
      EXPECT_EQ(l, expected[k]);
    } else {
      EXPECT_EQ(l.substr(0, 11), std::string(10, ' ') + expected[k]) << l;
    }
  }
  const auto rows = printedConfiguration();
  ASSERT_EQ(rows.size(), 7u);
  for (int i = 1; i <= N; ++i)
    for (int a = 1; a <= 2; ++a) EXPECT_NEAR(config(i, a), rows[i - 1][a], 5.1e-5) << "the start was recomputed";
}

// Two solutions of ordinal data: the first has 3 dimensions and prepares the
// sort order and tie blocks, the second has 2 and keeps them as they are.
TEST_F(Step2, TieBlocksArePreparedOnlyOnTheFirstSolution) {
  const int N = 8;
  Problem p;
  p.NROW = N;
  p.NDIM = 3;
  p.NDMN = 2;
  p.NDTYP = 3;
  setProblem(p);
  Matrices m = curveData(N, 1);
  for (double& v : m[0]) v = std::round(v);  // ties
  load(m);
  const std::vector<float> disp0(A.DISP.begin(), A.DISP.begin() + PB.NTOT);
  const std::vector<float> dist0(A.DIST.begin(), A.DIST.begin() + PB.NSQS);
  call(1);
  ASSERT_FALSE(ended);
  EXPECT_EQ(PB.NDIM, 3);
  const std::vector<int> order(A.ORDER.begin(), A.ORDER.begin() + PB.NTOT);
  const std::vector<int> tieblk(A.TIEBLK.begin(), A.TIEBLK.end()), tieend(A.TIEEND.begin(), A.TIEEND.end());
  EXPECT_EQ(tieend[0] > 1, true) << "the data have ties";
  for (int k = 1; k < PB.NTOT; ++k) EXPECT_LE(disp0[order[k - 1] - 1], disp0[order[k] - 1]);
  for (int k = 1; k < tieend[0]; k += 2) {
    const int start = tieblk[k - 1], len = tieblk[k];
    EXPECT_GE(len, 2);
    for (int q = start + 1; q < start + len; ++q) EXPECT_EQ(disp0[order[q - 1] - 1], disp0[order[start - 1] - 1]);
  }
  // The next solution starts from the data again, in another order.
  for (int k = 0; k < PB.NTOT; ++k) A.DISP[k] = 100.0f - disp0[k];
  std::copy(dist0.begin(), dist0.end(), A.DIST.begin());
  call(2);
  finish();
  ASSERT_FALSE(ended);
  EXPECT_EQ(PB.NDIM, 2);
  EXPECT_TRUE(std::equal(order.begin(), order.end(), A.ORDER.begin()));
  EXPECT_EQ(std::vector<int>(A.TIEBLK.begin(), A.TIEBLK.end()), tieblk);
  EXPECT_EQ(std::vector<int>(A.TIEEND.begin(), A.TIEEND.end()), tieend);
  EXPECT_TRUE(test::contains(report, "ITERATION HISTORY FOR THE 3  DIMENSIONAL SOLUTION"));
  EXPECT_TRUE(test::contains(report, "ITERATION HISTORY FOR THE 2  DIMENSIONAL SOLUTION"));
}

struct NominalCase {
  const char* name;
  int NWC;
  bool missing;
  std::vector<int> categories;  // NCAT, or NCATP(m,1) per matrix
};

class Step2Nominal : public Step2, public ::testing::WithParamInterface<NominalCase> {};

// Category codes in order of first appearance; with missing cells one more
// category, shared by all of them and numbered last.
TEST_P(Step2Nominal, CategoriesCountTheDistinctValuesAndTheMissingCells) {
  const NominalCase c = GetParam();
  const int N = 5;
  Problem p;
  p.NROW = N;
  p.NS = 2;
  p.NDTYP = 4;
  p.NWC = c.NWC;
  setProblem(p);
  // Lower triangles: matrix 1 uses the values 2 and 1, matrix 2 also 3.
  const double low1[10] = {2, 1, 2, 1, 1, 2, 2, 1, 2, 1};
  const double low2[10] = {3, 1, 2, 3, 1, 2, 3, 1, 2, 3};
  Matrices m(2, std::vector<double>(N * N, 0.0));
  int q = 0;
  for (int i = 2; i <= N; ++i)
    for (int j = 1; j < i; ++j, ++q) {
      m[0][(i - 1) * N + j - 1] = m[0][(j - 1) * N + i - 1] = low1[q];
      m[1][(i - 1) * N + j - 1] = m[1][(j - 1) * N + i - 1] = low2[q];
    }
  if (c.missing) m[1][(4 - 1) * N + 2 - 1] = m[1][(5 - 1) * N + 3 - 1] = -1.0;  // cells 5 and 9 of matrix 2
  load(m);
  call(1);
  finish();
  ASSERT_FALSE(ended) << report;
  const Mat<const int> ncatp(test::matOf(A.NCATP, PB.NS));
  if (c.NWC == 0) {
    EXPECT_EQ(PB.NCAT, c.categories[0]);
  } else {
    EXPECT_EQ(ncatp(1, 1), c.categories[0]);
    EXPECT_EQ(ncatp(2, 1), c.categories[1]);
  }
  // Matrix 1 meets 2 first, then 1.
  EXPECT_EQ(A.ORDER[0], 1);
  EXPECT_EQ(A.ORDER[1], 2);
  const int base = PB.NCELL;
  const int three = c.NWC == 0 ? 3 : 1;  // the code of the value 3 in matrix 2
  EXPECT_EQ(A.ORDER[base + 0], three);
  if (c.missing) {
    const int last = c.categories.back();
    EXPECT_EQ(A.ORDER[base + 4], last);
    EXPECT_EQ(A.ORDER[base + 8], last);
  }
}

INSTANTIATE_TEST_SUITE_P(Partitions, Step2Nominal,
                         ::testing::Values(NominalCase{"unconditional_complete", 0, false, {3}},
                                           NominalCase{"unconditional_missing", 0, true, {4}},
                                           NominalCase{"matrix_conditional_complete", 1, false, {2, 3}},
                                           NominalCase{"matrix_conditional_missing", 1, true, {2, 4}}),
                         [](const ::testing::TestParamInfo<NominalCase>& i) { return std::string(i.param.name); });

// Distances of N points spaced evenly on a circle: one dimension fits them
// poorly (a first SSTRESS above 0.5).
Matrices circleData(int N) {
  Matrices m(1, std::vector<double>(N * N));
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) {
      const double a = 2.0 * M_PI * i / N, b = 2.0 * M_PI * j / N;
      m[0][i * N + j] = std::hypot(std::cos(a) - std::cos(b), std::sin(a) - std::sin(b));
    }
  return m;
}

struct ZeroCase {
  const char* name;
  bool circle;
  int NWE, NS, NDIM;
  bool improves;  // iteration-0 line and a second computation
};

class Step2IterationZero : public Step2, public ::testing::WithParamInterface<ZeroCase> {};

// The simple Euclidean model keeps a start whose first SSTRESS is below 0.5
// (no iteration-0 line, no second computation) and improves one at or above
// it; the weighted model always writes the line and starts again from the
// disparities. The second computation leaves the scalar products of the
// disparities in DIST, each matrix with the sum of squares N^2.
TEST_P(Step2IterationZero, LineAndSecondComputationFollowModelAndFirstSstress) {
  const ZeroCase c = GetParam();
  const int N = c.circle ? 8 : 7;
  Problem p;
  p.NROW = N;
  p.NS = c.NS;
  p.NWE = c.NWE;
  p.NDIM = c.NDIM;
  p.NDTYP = 2;
  start(p, c.circle ? circleData(N) : curveData(N, c.NS));
  call(1);
  finish();
  ASSERT_FALSE(ended) << report;
  if (c.NWE == 0) {
    EXPECT_EQ(PB.SSTRESS >= 0.5f, c.improves) << PB.SSTRESS;
  }
  const std::vector<std::string> ls = test::cards(report);
  const auto zero =
      std::find_if(ls.begin(), ls.end(), [](const std::string& l) { return l.rfind("          0  ", 0) == 0; });
  ASSERT_EQ(zero != ls.end(), c.improves) << report;
  double squares = 0.0;
  bool symmetric = true;
  for (int k = 1; k <= c.NS; ++k)
    for (int i = 1; i <= N; ++i)
      for (int j = 1; j <= N; ++j) {
        squares += static_cast<double>(dist(i, j, k)) * static_cast<double>(dist(i, j, k));
        symmetric = symmetric && dist(i, j, k) == dist(j, i, k);
      }
  if (c.improves) {
    EXPECT_EQ(zero->size(), 28u);
    EXPECT_NEAR(std::stod(zero->substr(13)), PB.SSTRESS, 1e-5);
    EXPECT_TRUE(test::contains(screen, *zero));
    EXPECT_TRUE(symmetric);
    EXPECT_NEAR(squares, N * N * c.NS, 1e-3 * N * N * c.NS);
  } else {
    EXPECT_GT(std::fabs(squares - N * N * c.NS), 1.0) << "the start was computed again";
  }
}

INSTANTIATE_TEST_SUITE_P(Starts, Step2IterationZero,
                         ::testing::Values(ZeroCase{"euclidean_good_fit", false, 0, 1, 2, false},
                                           ZeroCase{"euclidean_poor_fit", true, 0, 1, 1, true},
                                           ZeroCase{"weighted_good_fit", false, 1, 2, 2, true}),
                         [](const ::testing::TestParamInfo<ZeroCase>& i) { return std::string(i.param.name); });

// Subject and stimulus weights are each shifted by their own minimum: with a
// negative subject weight (an "anti-Euclidean" third matrix) and one negative
// stimulus weight (a stimulus whose row runs against the distances), both
// kinds end with the smallest weight exactly 0, and are scaled to the sums of
// squares NDIM NS and NDIM N. (INITXC = 2 on square data reads nothing but
// keeps this first start: no second computation.)
TEST_F(Step2, EachKindOfWeightIsShiftedByItsOwnMinimum) {
  const int N = 6, NS = 3;
  Problem p;
  p.NROW = N;
  p.NS = NS;
  p.NSIM = 2;
  p.NDTYP = 2;
  p.NWE = 3;
  p.INITXC = 2;
  start(p, curveData(N, NS));
  const Arr3<float> D(test::arr3Of(A.DIST, N, N));
  const Mat<float> S(test::matOf(A.DSUM, N));
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j) {
      const double xi = i, yi = 0.5 * std::cos(1.9 * i) * i, xj = j, yj = 0.5 * std::cos(1.9 * j) * j;
      const double d2 = (xi - xj) * (xi - xj) + 2.0 * (yi - yj) * (yi - yj);
      D(i, j, 1) = static_cast<float>(d2);
      D(i, j, 2) = static_cast<float>(d2);
      D(i, j, 3) = static_cast<float>(-d2);
      S(j, i) = static_cast<float>((j == 2 ? -0.05 : 1.0 + 0.1 * j) * d2);
    }
  call(1);
  finish();
  ASSERT_FALSE(ended) << report;
  for (const std::string& l : test::cards(report)) EXPECT_NE(l.rfind("          0  ", 0), 0u) << l;
  float subjectMin = 1e30f, stimulusMin = 1e30f;
  double subjectSquares = 0.0, stimulusSquares = 0.0;
  for (int a = 1; a <= 2; ++a) {
    for (int k = 1; k <= NS; ++k) {
      subjectMin = std::min(subjectMin, wsubj(k, a));
      subjectSquares += static_cast<double>(wsubj(k, a)) * static_cast<double>(wsubj(k, a));
    }
    for (int i = 1; i <= N; ++i) {
      stimulusMin = std::min(stimulusMin, wstim(i, a));
      stimulusSquares += static_cast<double>(wstim(i, a)) * static_cast<double>(wstim(i, a));
    }
  }
  EXPECT_EQ(subjectMin, 0.0f);
  EXPECT_EQ(stimulusMin, 0.0f);
  EXPECT_NEAR(subjectSquares, 2.0 * NS, 1e-4);
  EXPECT_NEAR(stimulusSquares, 2.0 * N, 1e-4);
  EXPECT_EQ(PB.DSNORM, 1);
}

// A deck that reads the configuration supplies one block per solution, each
// with that solution's number of values per row; the run reads, lists and
// uses both. A block that ends early stops the run with an input error that
// names the deck, the line, the block and the row.
std::string readDeck(bool shortSecondBlock) {
  std::string d;
  d += "READ START, 7 POINTS, 3 TO 2 DIMENSIONS" + std::string(41, ' ') + "\n";
  d += "   7   7   1   1   0   1   1   1   0  0.0000\n";
  d += "   0   3   2   0   5  0.0010  0.0050   0\n";
  d += "   0   0   0   1   2   0   0   0   0   0   0\n";
  d += "(6F6.2)\n  3.00\n  4.00  5.00\n  6.00  3.00  4.00\n  2.00  5.00  4.00  3.00\n"
       "  5.00  2.00  6.00  4.00  3.00\n  4.00  6.00  2.00  5.00  3.00  4.00\n";
  d += "(3F8.3)\n   1.000   0.000   0.500\n   0.000   2.000  -0.500\n  -1.000   0.000   0.250\n"
       "   0.000  -2.000   0.000\n   0.500   0.500  -1.000\n   1.500  -0.500   0.000\n  -0.500   1.000   1.000\n";
  d += "(2F8.3)\n   1.250   0.000\n   0.000   2.500\n  -1.250   0.000\n   0.000  -2.500\n"
       "   1.000   1.000\n  -1.000  -1.000\n";
  if (!shortSecondBlock) d += "   0.750   0.750\n";
  d += "END\n";
  return d;
}

TEST(Step2Deck, ReadsOneConfigurationBlockPerSolution) {
  const test::RunResult r = test::runDeck(readDeck(false));
  EXPECT_EQ(r.status, 0) << r.report;
  const std::vector<std::string> ls = test::cards(r.report);
  std::vector<size_t> heads;
  for (size_t k = 0; k < ls.size(); ++k)
    if (ls[k] == " INITIAL STIMULUS SPACE") heads.push_back(k);
  ASSERT_EQ(heads.size(), 2u) << r.report;
  EXPECT_EQ(ls[heads[0] + 2], "     STIMULUS           1           2           3");
  EXPECT_EQ(ls[heads[0] + 4], "          2           0.0000      2.0000     -0.5000");
  EXPECT_EQ(ls[heads[1] + 2], "     STIMULUS           1           2");
  EXPECT_EQ(ls[heads[1] + 9], "          7           0.7500      0.7500");
  EXPECT_TRUE(test::contains(r.report, "ITERATION HISTORY FOR THE 3  DIMENSIONAL SOLUTION"));
  EXPECT_TRUE(test::contains(r.report, "ITERATION HISTORY FOR THE 2  DIMENSIONAL SOLUTION"));
}

TEST(Step2Deck, ShortBlockEndsTheRunWithAnInputError) {
  const test::RunResult r = test::runDeck(readDeck(true));
  EXPECT_NE(r.status, 0);
  EXPECT_TRUE(test::contains(r.report, " KORVEX FATAL ERROR:")) << r.report;
  EXPECT_TRUE(test::contains(r.report, "INITIAL CONFIGURATION, ROW 7: FILE")) << r.report;
  EXPECT_TRUE(test::contains(r.report, "deck.dek, LINE 27")) << r.report;
  EXPECT_TRUE(test::contains(r.screen, " KORVEX FATAL ERROR:"));
}

struct ShapeCase {
  const char* name;
  int NWE, N, NS, NDIM, NSIM;
};

class Step2Shapes : public Step2, public ::testing::WithParamInterface<ShapeCase> {};

// The per-matrix and per-stimulus blocks of the weights fit the work area at
// the largest shapes (for instance 8 stimuli, 6 dimensions and 100 matrices,
// more than region 2 holds), with the printed size unchanged; the start is
// finite. Under the address sanitizer an overrun would fail the test.
TEST_P(Step2Shapes, WeightBlocksFitTheWorkArea) {
  const ShapeCase c = GetParam();
  Problem p;
  p.NROW = c.N;
  p.NS = c.NS;
  p.NWE = c.NWE;
  p.NDIM = c.NDIM;
  p.NSIM = c.NSIM;
  p.NDTYP = 2;
  setProblem(p);
  EXPECT_EQ(PB.NREQ, PB.LOC[28]);
  Matrices m(c.NS, std::vector<double>(c.N * c.N));
  for (int k = 0; k < c.NS; ++k)
    for (int i = 0; i < c.N; ++i)
      for (int j = 0; j < c.N; ++j)
        m[k][i * c.N + j] = i == j
                                ? 0.0
                                : std::pow(std::fabs(i - j), 0.7) + 0.3 * std::fabs(std::sin((i + 1) * (j + 1) + k)) +
                                      (c.NSIM >= 2 ? 0.2 * std::fabs(std::cos(i + 2.0 * j)) : 0.0);
  load(m);
  call(1);
  finish();
  ASSERT_FALSE(ended) << report;
  for (int a = 1; a <= c.NDIM; ++a) {
    for (int i = 1; i <= c.N; ++i) ASSERT_TRUE(std::isfinite(config(i, a)) && std::isfinite(wstim(i, a)));
    for (int k = 1; k <= c.NS; ++k) ASSERT_TRUE(std::isfinite(wsubj(k, a)));
  }
}

INSTANTIATE_TEST_SUITE_P(Largest, Step2Shapes,
                         ::testing::Values(ShapeCase{"subject_weights_many_matrices", 1, 8, 100, 6, 0},
                                           ShapeCase{"both_weights_few_points", 3, 7, 3, 5, 2},
                                           ShapeCase{"stimulus_weights_full_regression", 2, 17, 1, 5, 2}),
                         [](const ::testing::TestParamInfo<ShapeCase>& i) { return std::string(i.param.name); });

// The debugging listing of the scalar products: a heading per matrix, rows
// 2 ... N of the lower triangle, and the sum of squares before the scaling.
TEST_F(Step2, DebugListingShowsTheScalarProductsOfEveryMatrix) {
  const int N = 5;
  Problem p;
  p.NROW = N;
  p.NS = 2;
  p.IDEBUG = 1;
  start(p, curveData(N, 2));
  call(1);
  finish();
  const std::vector<std::string> ls = test::cards(report);
  for (const char* head : {" SCALAR PRODUCTS FOR SUBJECT   1", " SCALAR PRODUCTS FOR SUBJECT   2"}) {
    const auto it = std::find(ls.begin(), ls.end(), head);
    ASSERT_NE(it, ls.end()) << report;
    for (int j = 2; j <= N; ++j) EXPECT_EQ((it + j - 1)->size(), 8u * j) << *(it + j - 1);
    EXPECT_EQ((it + N)->substr(0, 15), " IN STEP2: T = ");
  }
}

struct BadDeck {
  const char* name;
  const char* deck;
  const char* expect;  // in the report
};

class Step2BadBlock : public Step2, public ::testing::WithParamInterface<BadDeck> {};

// A block that is missing, short or unreadable, and a format card that is no
// format, end the run with an input error naming file, line, block and row.
TEST_P(Step2BadBlock, EndsTheRunWithAnInputError) {
  Problem p;
  p.NROW = 4;
  p.INITX = 2;
  start(p, curveData(4, 1));
  deck(GetParam().deck);
  call(1);
  finish();
  EXPECT_TRUE(ended);
  EXPECT_NE(status, 0);
  EXPECT_TRUE(test::contains(report, " KORVEX FATAL ERROR:")) << report;
  EXPECT_TRUE(test::contains(report, "deck.dek")) << report;
  EXPECT_TRUE(test::contains(report, GetParam().expect)) << report;
  EXPECT_FALSE(test::contains(report, "ITERATION HISTORY"));
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, Step2BadBlock,
    ::testing::Values(BadDeck{"missing", "", "INITIAL CONFIGURATION, FORMAT CARD"},
                      BadDeck{"short", "(2F5.1)\n 1.0 2.0\n 2.0 1.0\n", "INITIAL CONFIGURATION, ROW 3"},
                      BadDeck{"unreadable", "(2F5.1)\n 1.0 2.0\n 2.0 1.0\n 3.0 x.0\n 4.0 4.0\n",
                              "INITIAL CONFIGURATION, ROW 3: FILE"},
                      BadDeck{"not_a_format", "(2F5.1\n 1.0 2.0\n", "INITIAL CONFIGURATION, FORMAT CARD"},
                      BadDeck{"format_without_reals", "(2I5)\n    1    2\n", "INVALID FORMAT FOR REAL DATA"},
                      BadDeck{"value_out_of_range", "(2E8.1)\n 1.0E+00 2.0E+20\n", "VALUE 2 OF THE ROW"}),
    [](const ::testing::TestParamInfo<BadDeck>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace korvex
