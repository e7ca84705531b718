#include "scaling/DISTP.h"
#include "core/regions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/parameters.h"
#include "core/run_state.h"
#include "core/units.h"
#include "core/work_area.h"
#include "tests/support/problem.h"
#include "tests/support/report_capture.h"
#include "tests/support/ties.h"
#include "core/run.h"

namespace korvex {
namespace {

// Compared with ==, so a missing cell must hold exactly this float.
constexpr float kMissing = 9.0E20f;

// Filled by position, so the order of the fields matters. As used below, NSIM up to 1 is a lower
// triangle, 2 and 3 a full square, 4 and more rectangular data; NDTYP 3 is ordinal and 4 nominal.
// NWC 0 makes one partition of everything, 1 one per subject, 2 one per row. NWE 1 and more uses
// the subject weights, 2 and more also the stimulus weights.
struct Shape {
  int NROW, NCOL, NS, NSIM, NDTYP, NWC, NWE, NPS, NDEG, NDIM;
};

// One problem set up the way the data reader and the initial configuration
// leave it for the scaling: the data vector, missing flags, per-partition
// counts, sort order and tie blocks (ordinal) or category codes (nominal),
// record 1 of scratch unit 11, and a random configuration with weights.
struct Problem {
  Shape sh;
  WorkArea A;
  std::vector<float> data;     // cell order, kMissing in missing cells
  std::vector<int> partStart;  // first cell of every partition (1-based), by partition number
  // All partitions have the same number of cells, missing ones included.
  int partLen = 0;

  int N() const { return PB.N; }
  bool missing(int c) const { return data[c - 1] == kMissing; }
  // Whether a cell (1-based) lies in a row of column stimuli of row-conditional rectangular data.
  int rowOf(int c) const { return ((c - 1) % PB.NCELL) / PB.N + 1; }

  explicit Problem(const Shape& s, unsigned seed, double missingRate = 0.15, int levels = 4) : sh(s) {
    ParameterBlock p = test::problemBlock({.NROW = s.NROW,
                                           .NCOL = s.NSIM >= 4 ? s.NCOL : 0,
                                           .NS = s.NS,
                                           .NDTYP = s.NDTYP,
                                           .NSIM = s.NSIM,
                                           .NPS = s.NPS,
                                           .NWC = s.NWC,
                                           .NDEG = s.NDEG,
                                           .NWE = s.NWE,
                                           .NDIM = s.NDIM});
    // A tie block takes two words and covers at least two cells, so NTOT words hold all the pairs.
    p.NDMX = s.NDTYP == 3 ? p.NTOT + 2 : 0;
    PB = p;
    // PB must be complete before these two calls, since neither is given any sizes.
    computePointers();
    A.allocate();

    // The numbers are drawn in a fixed order, so the same arguments build the same problem again;
    // the test with rewritten data relies on this.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    const int N = p.N;
    // Configuration and positive weights.
    for (int i = 0; i < N; ++i)
      for (int a = 0; a < s.NDIM; ++a) A.CONFIG[i + a * N] = u(rng) * 2.0f - 1.0f;
    // Weights lie between 0.5 and 1.5, so no dimension drops out.
    for (int m = 0; m < p.NS; ++m)
      for (int a = 0; a < s.NDIM; ++a) A.WSUBJ[m + a * p.NS] = 0.5f + u(rng);
    for (int i = 0; i < N; ++i)
      for (int a = 0; a < s.NDIM; ++a) A.WSTIM[i + a * N] = 0.5f + u(rng);

    // Data: tied levels for ordinal and nominal, positive reals otherwise.
    data.assign(p.NTOT, 0.0f);
    int c = 0;
    // The triangle starts at row 2 and stops before the diagonal: N = 4 gives 1 + 2 + 3 = 6 cells
    // for each subject.
    for (int m = 1; m <= p.NS; ++m)
      for (int i = p.NSIM <= 1 ? 2 : 1; i <= N; ++i)
        for (int j = 1; j <= (p.NSIM <= 1 ? i - 1 : N); ++j) {
          // With four levels a draw of 0.6 gives 1 + 2 = 3. Few levels make sure that ties occur.
          float v = s.NDTYP >= 3 ? static_cast<float>(1 + static_cast<int>(u(rng) * levels)) : 0.3f + 2.0f * u(rng);
          const bool diagonal = p.NSIM > 1 && i == j;
          // Only rows of row stimuli against column stimuli hold data. With 2 rows and 3 columns N
          // is 5, and the data stand in rows 4 and 5, columns 1 to 3.
          const bool structural = p.NSIM >= 4 && !(i > p.NCOL && j <= p.NCOL);
          // The diagonal is decided first, so it is zero and counts as observed even in
          // rectangular rows where everything else is missing.
          if (diagonal)
            v = 0.0f;
          else if (structural || double(u(rng)) < missingRate)
            v = kMissing;
          data[c++] = v;
        }
    for (int k = 0; k < p.NTOT; ++k) A.DISP[k] = data[k];
    prepare();
    // The first rewind makes the data record 1, the second lets the next read start at it.
    rewindUnit(SCRATCH11);
    writeRecord(SCRATCH11, std::span<const float>(data));
    rewindUnit(SCRATCH11);
  }

  // Derives the counts and tables from the data. It starts NOBS and the tie table afresh, so it
  // can be called again after cells have been changed.
  void prepare() {
    ParameterBlock& p = PB;
    const int N = p.N;
    int parts = 1;
    partLen = p.NTOT;
    if (p.NWC == 1) {
      parts = p.NS;
      partLen = p.NCELL;
    } else if (p.NWC == 2) {
      // A partition is one row of N cells, which presupposes full matrices: 2 subjects and N = 5
      // give 10 partitions of 5 cells.
      parts = p.NS * N;
      partLen = N;
    }
    partStart.assign(parts + 1, 0);
    p.NOBS = 0;
    int tieNext = 1;
    for (int t = 1; t <= parts; ++t) {
      const int b = (t - 1) * partLen + 1;
      partStart[t] = b;
      int nobs = 0;
      for (int q = 0; q < partLen; ++q) nobs += missing(b + q) ? 0 : 1;
      p.NOBS += nobs;
      // Takes the partition number back to subject and row: with N = 5, partition 7 is subject 2,
      // row 2.
      const int m = p.NWC == 2 ? (t - 1) / N + 1 : t;
      const int i = p.NWC == 2 ? (t - 1) % N + 1 : 1;
      if (p.NWC != 0) A.NOBSP[(m - 1) + (i - 1) * p.NS] = nobs;
      if (p.NDTYP == 3) {
        // The partitions share one tie table. TIEEND keeps the next free position after each,
        // which is also where the next partition begins.
        tieNext = test::orderAndTies(&data[b - 1], partLen, &A.ORDER[b - 1], &A.TIEBLK[0], tieNext);
        A.TIEEND[t - 1] = tieNext;
      } else if (p.NDTYP == 4) {
        // Codes follow the first appearance, not the size, of the values: 3, 1, 3, 2 become 1, 2,
        // 1, 3.
        std::vector<float> seen;
        for (int q = 0; q < partLen; ++q) {
          const float v = data[b - 1 + q];
          if (v == kMissing) {
            // Only a placeholder until the number of categories is known; the missing cells then
            // share one extra category, the last.
            A.ORDER[b - 1 + q] = -1;
            continue;
          }
          const auto it = std::find(seen.begin(), seen.end(), v);
          if (it == seen.end()) seen.push_back(v);
          A.ORDER[b - 1 + q] = static_cast<int>(std::find(seen.begin(), seen.end(), v) - seen.begin()) + 1;
        }
        int ncat = static_cast<int>(seen.size());
        if (nobs != partLen) ++ncat;
        for (int q = 0; q < partLen; ++q)
          if (A.ORDER[b - 1 + q] == -1) A.ORDER[b - 1 + q] = ncat;
        if (p.NWC == 0)
          p.NCAT = ncat;
        else
          A.NCATP[(m - 1) + (i - 1) * p.NS] = ncat;
      }
    }
  }

  void run() { fit = DISTP(bindRegions(A)); }
  ScalingFit fit;

  // The squared distance of every cell, computed here in double precision.
  std::vector<double> distances() const {
    // The loops run as in the constructor, so element c - 1 belongs to cell c.
    const ParameterBlock& p = PB;
    const int N = p.N, r = p.NDIM;
    std::vector<double> d;
    for (int m = 1; m <= p.NS; ++m)
      for (int i = p.NSIM <= 1 ? 2 : 1; i <= N; ++i)
        for (int j = 1; j <= (p.NSIM <= 1 ? i - 1 : N); ++j) {
          double s = 0;
          for (int a = 0; a < r; ++a) {
            const double diff = double(A.CONFIG[i - 1 + a * N]) - double(A.CONFIG[j - 1 + a * N]);
            const double w = p.NWE == 0 ? 1.0 : double(A.WSUBJ[m - 1 + a * p.NS]);
            // The stimulus weight is that of the row point i, so this distance need not be
            // symmetric.
            const double st = p.NWE >= 2 ? double(A.WSTIM[i - 1 + a * N]) : 1.0;
            s += w * st * diff * diff;
          }
          d.push_back(s);
        }
    return d;
  }

  // Tells the rows of column stimuli, which have no data off the diagonal. With 3 columns and N =
  // 5, partition 6 is row 1 of subject 2 and therefore one of them.
  bool dataless(int t) const { return PB.NWC == 2 && PB.NSIM >= 4 && (t - 1) % PB.N + 1 <= PB.NCOL; }
};

// The squared stress s, the unexplained part q and the number n of observed cells; s and q stay
// zero when there are fewer than two.
struct Fit {
  double s = 0, q = 0;
  int n = 0;
};

// Squared stress (formula 1, or 2 for rectangular data) and 1 - r^2 of the
// cells [b, b+L) whose data are observed, straight from the definitions.
Fit definitions(const Problem& P, int b, int L) {
  std::vector<double> h, d;
  for (int c = b; c < b + L; ++c)
    if (!P.missing(c)) {
      h.push_back(static_cast<double>(P.A.DISP[c - 1]));
      d.push_back(static_cast<double>(P.A.DIST[c - 1]));
    }
  Fit f;
  f.n = static_cast<int>(h.size());
  // One cell has no variance to divide by, so such a partition adds nothing to the sum.
  if (f.n <= 1) return f;
  double mh = 0, md = 0;
  for (int k = 0; k < f.n; ++k) {
    mh += h[k] / f.n;
    md += d[k] / f.n;
  }
  double err = 0, hh = 0, hc = 0, dc = 0, cov = 0;
  for (int k = 0; k < f.n; ++k) {
    err += (h[k] - d[k]) * (h[k] - d[k]);
    hh += h[k] * h[k];
    hc += (h[k] - mh) * (h[k] - mh);
    dc += (d[k] - md) * (d[k] - md);
    cov += (h[k] - mh) * (d[k] - md);
  }
  // For h = 1, 3 and d = 1, 2 the error is 1: square data divide it by 10 and give 0.1,
  // rectangular data divide it by the squared deviations, 2, and give 0.5.
  f.s = err / (PB.NSIM >= 4 ? hc : hh);
  // Constant disparities or distances count as no correlation, instead of dividing by zero.
  f.q = (hc == 0 || dc == 0) ? 1.0 : 1.0 - cov * cov / (hc * dc);
  return f;
}

std::string name(const Shape& s) {
  return "NSIM " + std::to_string(s.NSIM) + " NDTYP " + std::to_string(s.NDTYP) + " NWC " + std::to_string(s.NWC) +
         " NWE " + std::to_string(s.NWE) + " NPS " + std::to_string(s.NPS) + " NDEG " + std::to_string(s.NDEG);
}

class DISTPTest : public ::testing::Test {
 protected:
  // The run state is global, so a status left by one test must not reach the next.
  void SetUp() override { RS = RunState{}; }
  test::ReportCapture cap;  // units open (scratch unit 11), report captured
};

// Every measurement level, conditionality and model: the distances, the
// missing cells, the order properties of the disparities, their
// normalization and the SSTRESS against the definitions.
TEST_F(DISTPTest, DisparitiesAndSSTRESSAgreeWithTheDefinitionsInEveryCase) {
  const std::vector<Shape> shapes = {
      {6, 0, 1, 0, 3, 0, 0, 1, 1, 2}, {6, 0, 3, 0, 3, 1, 1, 2, 1, 2}, {5, 0, 2, 2, 3, 2, 2, 1, 1, 2},
      {5, 0, 2, 3, 3, 2, 3, 2, 1, 2}, {3, 4, 2, 4, 3, 2, 0, 2, 1, 2}, {3, 4, 2, 5, 3, 1, 1, 1, 1, 2},
      {6, 0, 2, 1, 4, 0, 1, 1, 1, 2}, {5, 0, 2, 2, 4, 2, 0, 1, 1, 2}, {3, 4, 1, 4, 4, 2, 2, 1, 1, 2},
      {6, 0, 3, 0, 2, 1, 1, 1, 1, 2}, {5, 0, 2, 2, 2, 2, 3, 1, 1, 3}, {3, 4, 2, 4, 2, 2, 0, 1, 1, 2},
      {6, 0, 2, 0, 1, 0, 0, 1, 1, 2}, {5, 0, 2, 3, 2, 1, 2, 1, 2, 2}, {6, 0, 1, 0, 1, 1, 1, 1, 3, 2},
      {3, 4, 2, 4, 1, 1, 0, 1, 2, 2},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(name(s));
    const bool polynomial = s.NDTYP <= 2 && !(s.NDTYP == 2 && s.NDEG == 1);
    Problem P(s, 17u + static_cast<unsigned>(s.NSIM * 7 + s.NDTYP * 3 + s.NWC), polynomial && s.NWC == 2 ? 0.0 : 0.15);
    P.run();
    const ParameterBlock& p = PB;
    const std::vector<double> d = P.distances();
    for (int c = 1; c <= p.NTOT; ++c) {
      EXPECT_NEAR(P.A.DIST[c - 1], d[c - 1], 1e-6 * (1 + d[c - 1]));
      ASSERT_TRUE(std::isfinite(P.A.DISP[c - 1]));
      if (P.missing(c)) {
        EXPECT_EQ(P.A.DISP[c - 1], P.A.DIST[c - 1]) << "missing cell " << c;  // MSTRS's fill
      }
    }
    const int parts = static_cast<int>(P.partStart.size()) - 1;
    double sum = 0;
    Fit last;
    for (int t = 1; t <= parts; ++t) {
      const int b = P.partStart[t];
      const Fit f = definitions(P, b, P.partLen);
      sum += f.s;
      last = f;
      if (P.dataless(t) || f.n <= 1) continue;
      // Normalization: sum D*H = sum D^2 (square data), cov(D,H) = var(D) (rectangular).
      double dd = 0, dh = 0, md = 0, mh = 0;
      for (int c = b; c < b + P.partLen; ++c)
        if (!P.missing(c)) {
          md += double(P.A.DIST[c - 1]) / f.n;
          mh += double(P.A.DISP[c - 1]) / f.n;
        }
      for (int c = b; c < b + P.partLen; ++c) {
        if (P.missing(c)) continue;
        const double D = static_cast<double>(P.A.DIST[c - 1]), H = static_cast<double>(P.A.DISP[c - 1]);
        if (p.NSIM >= 4) {
          dd += (D - md) * (D - md);
          dh += (D - md) * (H - mh);
        } else {
          dd += D * D;
          dh += D * H;
        }
      }
      if (std::fabs(dh) > 1e-12) {
        EXPECT_NEAR(dh, dd, 1e-4 * dd) << "partition " << t;
      }
      // Order properties of the disparities.
      for (int c1 = b; c1 < b + P.partLen; ++c1)
        for (int c2 = b; c2 < b + P.partLen; ++c2) {
          if (P.missing(c1) || P.missing(c2)) continue;
          const float x1 = P.data[c1 - 1], x2 = P.data[c2 - 1];
          const float h1 = P.A.DISP[c1 - 1], h2 = P.A.DISP[c2 - 1];
          const float tol = 1e-5f * (1.0f + std::fabs(h1) + std::fabs(h2));
          if (p.NDTYP == 3 && x1 < x2) {
            EXPECT_LE(h1, h2 + tol) << "ordinal cells " << c1 << " " << c2;
          }
          if (p.NDTYP == 3 && p.NPS == 1 && x1 == x2) {
            EXPECT_NEAR(h1, h2, tol) << "tied cells " << c1 << " " << c2;
          }
          if (p.NDTYP == 4 && x1 == x2) {
            EXPECT_EQ(h1, h2) << "category cells " << c1 << " " << c2;
          }
        }
    }
    double divisor = 1;
    if (p.NWC == 1) divisor = p.NS;
    if (p.NWC == 2) divisor = double(p.NS) * (p.NSIM >= 4 ? p.NROW : p.N);
    EXPECT_NEAR(P.fit.sstress, std::sqrt(sum / divisor), 1e-4 * (1e-3 + std::sqrt(sum / divisor)));
    EXPECT_NEAR(P.fit.rsqc, last.q, 1e-4);
    // The primary approach leaves every tie block in ascending order of distance.
    if (p.NDTYP == 3 && p.NPS == 2)
      for (int t = 1; t <= parts; ++t) {
        const int b = P.partStart[t];
        for (int pos = (t == 1 ? 1 : P.A.TIEEND[t - 2]); pos <= P.A.TIEEND[t - 1] - 2; pos += 2) {
          const int st = P.A.TIEBLK[pos - 1], len = P.A.TIEBLK[pos];
          int nobs = 0;
          for (int c = b; c < b + P.partLen; ++c) nobs += P.missing(c) ? 0 : 1;
          if (st > nobs) break;
          for (int q = st + 1; q < st + len; ++q)
            EXPECT_LE(P.A.DIST[b - 2 + P.A.ORDER[b - 3 + q]], P.A.DIST[b - 2 + P.A.ORDER[b - 2 + q]]);
        }
      }
  }
}

TEST_F(DISTPTest, SymmetricCellsRunThroughTheLowerTriangleRowByRow) {
  Problem P({3, 0, 1, 0, 3, 0, 0, 1, 1, 2}, 1);
  float* X = P.A.CONFIG.data();  // points (0,0), (3,0), (0,4)
  // The first three values are dimension 1, the next three dimension 2. Distances stay squared:
  // cell (3,2) is 9 + 16 = 25.
  X[0] = 0, X[1] = 3, X[2] = 0, X[3] = 0, X[4] = 0, X[5] = 4;
  P.run();
  EXPECT_EQ(P.A.DIST[0], 9.0f);   // (2,1)
  EXPECT_EQ(P.A.DIST[1], 16.0f);  // (3,1)
  EXPECT_EQ(P.A.DIST[2], 25.0f);  // (3,2)
}

TEST_F(DISTPTest, UnitSubjectWeightsGiveTheSimpleEuclideanDistances) {
  Problem P({5, 0, 2, 2, 3, 1, 1, 1, 1, 3}, 4);
  std::fill(P.A.WSUBJ.begin(), P.A.WSUBJ.end(), 1.0f);
  P.run();
  const std::vector<float> weighted(P.A.DIST.begin(), P.A.DIST.begin() + PB.NTOT);
  // Only the model changes, not the configuration. Factors of exactly 1 must leave every distance
  // the same bit for bit.
  PB.NWE = 0;
  P.run();
  EXPECT_EQ(std::vector<float>(P.A.DIST.begin(), P.A.DIST.begin() + PB.NTOT), weighted);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(weighted[(i - 1) * 5 + i - 1], 0.0f);  // diagonal cells
}

TEST_F(DISTPTest, StimulusWeightsBelongToTheRowPoint) {
  Problem P({4, 0, 1, 2, 3, 1, 2, 1, 1, 2}, 6);
  P.run();
  const int N = 4;
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j) {
      double s = 0;
      for (int a = 0; a < 2; ++a) {
        const double diff = double(P.A.CONFIG[i - 1 + a * N]) - double(P.A.CONFIG[j - 1 + a * N]);
        // The squared difference is rounded to float before it is weighted; without this step the
        // exact comparison below could fail in the last bit.
        const float t = static_cast<float>(diff * diff);
        s += double(P.A.WSUBJ[a]) * double(P.A.WSTIM[i - 1 + a * N]) * double(t);
      }
      EXPECT_EQ(P.A.DIST[(i - 1) * N + j - 1], static_cast<float>(s)) << i << "," << j;
    }
  // With N = 4, index 1 is cell (1,2) and index 4 is cell (2,1).
  EXPECT_NE(P.A.DIST[1], P.A.DIST[4]);  // d(1,2) differs from d(2,1)
}

TEST_F(DISTPTest, RowConditionalRectangularRowsOfColumnStimuliAreNotScaled) {
  for (int NDTYP : {3, 4, 2}) {
    SCOPED_TRACE(NDTYP);
    Problem P({2, 3, 2, 4, NDTYP, 2, 0, 1, 1, 2}, 9, 0.0);
    P.run();
    const int N = 5;
    double sum = 0;
    for (int m = 1; m <= 2; ++m)
      for (int i = 1; i <= N; ++i) {
        const int b = (m - 1) * 25 + (i - 1) * N + 1;
        if (i <= 3) {
          for (int j = 1; j <= N; ++j) {
            const float want = NDTYP <= 2 || j != i ? P.A.DIST[b + j - 2] : 0.0f;
            EXPECT_EQ(P.A.DISP[b + j - 2], want) << "row " << i << " col " << j;
          }
        }
        sum += definitions(P, b, N).s;
      }
    EXPECT_NEAR(P.fit.sstress, std::sqrt(sum / (2 * 2)), 1e-5);  // divisor 2 * NS
  }
}

// The data vector of an interval or ratio problem is read again after
// unit 11 is written anew: a second pass on changed data gives the
// disparities of a first pass on those data.
TEST_F(DISTPTest, ARewrittenDataVectorIsReadAgain) {
  for (int NDTYP : {1, 2}) {
    SCOPED_TRACE(NDTYP);
    const Shape shape{6, 0, 2, 0, NDTYP, 1, 0, 1, 2, 2};
    // Turns the range 0.3 to 2.3 into 0.2 to 2.2 and reverses the order of the data, leaving the
    // missing cells marked.
    auto changed = [](std::vector<float> d) {
      for (float& v : d)
        if (v != kMissing) v = 2.5f - v;
      return d;
    };
    Problem P(shape, 21, 0.1);
    P.run();
    const std::vector<float> first(P.A.DISP.begin(), P.A.DISP.begin() + PB.NTOT);
    P.data = changed(P.data);
    rewindUnit(SCRATCH11);
    writeRecord(SCRATCH11, std::span<const float>(P.data));
    rewindUnit(SCRATCH11);
    P.run();
    const std::vector<float> second(P.A.DISP.begin(), P.A.DISP.begin() + PB.NTOT);
    // Equal results would mean that the data of the first pass had been kept.
    EXPECT_NE(second, first);

    // The same shape and seed give the same configuration and missing cells, so only the first
    // pass on the old data sets the two problems apart.
    Problem Q(shape, 21, 0.1);
    Q.data = changed(Q.data);
    rewindUnit(SCRATCH11);
    writeRecord(SCRATCH11, std::span<const float>(Q.data));
    rewindUnit(SCRATCH11);
    Q.run();
    EXPECT_EQ(second, std::vector<float>(Q.A.DISP.begin(), Q.A.DISP.begin() + PB.NTOT));
  }
}

TEST_F(DISTPTest, AnIntervalRowWithOneObservationIsCopiedAndContributesZero) {
  Problem P({4, 0, 1, 2, 2, 2, 0, 1, 1, 2}, 12, 0.0);
  // Row 2 keeps only its diagonal cell.
  for (int j = 1; j <= 4; ++j)
    if (j != 2) P.data[4 + j - 1] = kMissing;
  for (int k = 0; k < PB.NTOT; ++k) P.A.DISP[k] = P.data[k];
  P.prepare();
  rewindUnit(SCRATCH11);
  writeRecord(SCRATCH11, std::span<const float>(P.data));
  rewindUnit(SCRATCH11);
  P.run();
  EXPECT_EQ(P.A.NOBSP[1], 1);
  double sum = 0;
  for (int i = 1; i <= 4; ++i) {
    const int b = (i - 1) * 4 + 1;
    if (i == 2) {
      for (int j = 1; j <= 4; ++j) EXPECT_EQ(P.A.DISP[b + j - 2], P.A.DIST[b + j - 2]);
    }
    sum += definitions(P, b, 4).s;
  }
  EXPECT_NEAR(P.fit.sstress, std::sqrt(sum / 4), 1e-5);
}

TEST_F(DISTPTest, OrdinalUnconditionalWithoutMissingCellsIsTheRootOfOnePartition) {
  Problem P({7, 0, 2, 0, 3, 0, 0, 2, 1, 2}, 13, 0.0);
  P.run();
  EXPECT_EQ(PB.NOBS, PB.NTOT);
  const Fit f = definitions(P, 1, PB.NTOT);
  EXPECT_NEAR(P.fit.sstress, std::sqrt(f.s), 1e-5);
}

TEST_F(DISTPTest, FinalPassFillsMissingCellsWithDistancesWithoutNormalizing) {
  const std::vector<Shape> shapes = {
      {6, 0, 1, 0, 3, 0, 0, 1, 1, 2},  // unconditional: the reserved cell
      {6, 0, 2, 0, 4, 1, 1, 1, 1, 2}, {5, 0, 2, 2, 2, 2, 0, 1, 1, 2},
      {5, 0, 2, 2, 1, 1, 1, 1, 2, 2}, {5, 0, 2, 2, 3, 2, 0, 2, 1, 2},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(name(s));
    Problem P(s, 21);
    P.run();
    const int saved = P.A.NOBSP[0];
    requestFinalPass(bindRegions(P.A).NOBSP);
    EXPECT_LT(P.A.NOBSP[0], 0);
    P.run();
    EXPECT_EQ(P.A.NOBSP[0], saved);
    EXPECT_EQ(P.fit.sstress, 0.0f);
    for (int c = 1; c <= PB.NTOT; ++c)
      if (P.missing(c)) {
        EXPECT_EQ(P.A.DISP[c - 1], P.A.DIST[c - 1]) << c;
      }
    if (s.NDTYP == 3) {
      // Not normalized: the observed disparities are the raw monotone regression,
      // whose mean in each partition equals the mean distance (in the data order).
      const int parts = static_cast<int>(P.partStart.size()) - 1;
      for (int t = 1; t <= parts; ++t) {
        double sh = 0, sd = 0;
        for (int c = P.partStart[t]; c < P.partStart[t] + P.partLen; ++c)
          if (!P.missing(c)) {
            sh += double(P.A.DISP[c - 1]);
            sd += double(P.A.DIST[c - 1]);
          }
        EXPECT_NEAR(sh, sd, 1e-4 * (1 + sd)) << t;
      }
    }
    // A normal call follows again.
    P.run();
    EXPECT_GT(P.fit.sstress, 0.0f);
  }
}

// Unconditional data with long tie blocks: a block longer than the WMAT
// region is sorted in the partition's own disparity space.
TEST_F(DISTPTest, ATieBlockLongerThanTheSortKeyRegionIsSortedSafely) {
  Problem P({10, 0, 3, 0, 3, 0, 0, 2, 1, 2}, 30, 0.0, 1);  // every datum tied
  ASSERT_GT(PB.NTOT, regionSize(3));
  P.A.WMAT.assign(static_cast<size_t>(regionSize(3) + WorkArea::kSlack), 0.0f);  // a view of exactly the region
  P.run();
  for (int q = 2; q <= PB.NTOT; ++q) EXPECT_LE(P.A.DIST[P.A.ORDER[q - 2] - 1], P.A.DIST[P.A.ORDER[q - 1] - 1]);
  // One tie block of everything: the regression is the identity on the sorted distances.
  for (int c = 1; c <= PB.NTOT; ++c) EXPECT_TRUE(std::isfinite(P.A.DISP[c - 1]));
  EXPECT_NEAR(P.fit.sstress, 0.0f, 1e-6);
}

TEST_F(DISTPTest, LinearIntervalFitRecoversAnExactLineOfTheData) {
  Problem P({5, 0, 1, 0, 2, 1, 0, 1, 1, 2}, 40, 0.0);
  // Data chosen so that the squared distances are exactly (2*data + 1)^2.
  const std::vector<double> d = P.distances();
  for (int c = 0; c < PB.NTOT; ++c) P.data[c] = static_cast<float>((std::sqrt(d[c]) - 1.0) / 2.0);
  rewindUnit(SCRATCH11);
  writeRecord(SCRATCH11, std::span<const float>(P.data));
  rewindUnit(SCRATCH11);
  P.run();
  for (int c = 0; c < PB.NTOT; ++c) EXPECT_NEAR(P.A.DISP[c], P.A.DIST[c], 1e-4 * (1 + double(P.A.DIST[c])));
  EXPECT_LT(P.fit.sstress, 1e-4f);
}

}  // namespace
}  // namespace korvex
