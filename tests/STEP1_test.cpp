/*
 * Drives the data-input stage STEP1 with small card decks and checks what it leaves behind. A test
 * writes the deck first, then sets the problem, calls run(), and then compares the area vectors,
 * the counts in PB, the records on units 11 and 13, and the report text. The expected numbers are
 * small enough to work out by hand: cutoff and missing flags, row or matrix means, normalizing,
 * the additive constant and the squared initial data. Later groups cover listings, refused input,
 * other input units and extreme cutoffs, and a generated set of shapes checks general invariants.
 * Reads from the deck and the units are sequential, so the order of reads and rewinds matters.
 */
#include "input/STEP1.h"

#include "core/regions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/run.h"
#include "core/run_state.h"
#include "core/units.h"
#include "tests/support/data_fixture.h"
#include "tests/support/report_capture.h"
#include "tests/support/run_deck.h"

namespace korvex {
namespace {

using test::DataTest;
using test::Problem;

// The accessors take the 1-based indices of the data layout and turn them into 0-based offsets.
// Symmetric data number their cells (2,1), (3,1), (3,2), (4,1) and so on; asymmetric and
// rectangular data number all N * N cells row by row, so cell (i,j) is (i - 1) * N + j.
class STEP1Test : public DataTest {
 protected:
  // Starts at a value no test expects, so a check for 0 or 1 passes only if the stage has set it.
  int IERR = -7;
  // Runs the stage; returns the status of an ended run, or -1 when it returned.
  int run() {
    // Two endings must be told apart: a refused input throws RunEnded and yields its status, while
    // a problem without usable data returns normally, giving -1 here with IERR set to 1.
    try {
      STEP1(bindRegions(area), IERR);
    } catch (const RunEnded& e) {
      return e.status;
    }
    return -1;
  }
  float disp(int c) const { return area.DISP[static_cast<size_t>(c - 1)]; }
  int order(int c) const { return area.ORDER[static_cast<size_t>(c - 1)]; }
  // The first index runs fastest, unlike the row-by-row cell numbers of DISP. With N = 4, dist(3,
  // 2) reads offset 2 + 4 * 1 = 6, and a further matrix k starts N * N elements later.
  float dist(int i, int j, int k = 1) const {
    const int N = PB.N;
    return area.DIST[static_cast<size_t>((i - 1) + N * (j - 1) + N * N * (k - 1))];
  }
  float dsum(int i, int j) const { return area.DSUM[static_cast<size_t>((i - 1) + PB.N * (j - 1))]; }
  // The matrix number k is the fast index here, with NS as the leading dimension. Row-conditional
  // data keep one count per row i; matrix-conditional data have theirs at i = 1.
  int nobsp(int k, int i) const { return area.NOBSP[static_cast<size_t>((k - 1) + PB.NS * (i - 1))]; }
  // The next card of the deck, to see where reading stopped.
  static std::string nextCard() {
    // Reading consumes the card, so a second call gives the one after it. Trailing blanks are cut;
    // for an all-blank card find_last_not_of gives npos, npos + 1 wraps to 0, and the result is an
    // empty string, distinct from "<end>".
    std::string card(80, ' ');
    if (!READ(DECK, "(A80)", card).ok()) return "<end>";
    return card.substr(0, card.find_last_not_of(' ') + 1);
  }
  // Unit 11 holds exactly two records, DISP and DIST as the stage left them.
  void expectUnit11MatchesTheCellVectors() const {
    // Only the first NTOT and NSQS elements belong to the current problem, so the comparison stops
    // there.
    const std::vector<float> d(area.DISP.begin(), area.DISP.begin() + PB.NTOT);
    const std::vector<float> b(area.DIST.begin(), area.DIST.begin() + PB.NSQS);
    // Rewinding first makes the check independent of earlier reads, but it leaves the unit after
    // its last record. A test that reads unit 11 afterwards has to rewind it again.
    rewindUnit(SCRATCH11);
    EXPECT_EQ(nextRecord(SCRATCH11, PB.NTOT), d);
    EXPECT_EQ(nextRecord(SCRATCH11, PB.NSQS), b);
    EXPECT_TRUE(nextRecord(SCRATCH11, 1).empty());
  }
  // Missing cells are included, so the flag value PB.MISSING must itself be finite.
  void expectAllFinite() const {
    for (int c = 1; c <= PB.NTOT; ++c) EXPECT_TRUE(std::isfinite(disp(c))) << "DISP " << c;
    for (int x = 0; x < PB.NSQS; ++x) EXPECT_TRUE(std::isfinite(area.DIST[static_cast<size_t>(x)])) << "DIST " << x;
  }
};

// Row 4 has three values and the format two fields per card, so the row goes on to a second card.
// Finding END as the next card shows that exactly the five data cards were consumed.
TEST_F(STEP1Test, SymmetricRowOfThreeValuesTakesTwoCardsWithTwoFieldFormat) {
  deck("(2F5.0)\n    1\n    2    3\n    4    5\n    6\nEND\n");
  problem({.NROW = 4, .NDTYP = 1, .NSIM = 0, .NWC = 0});
  ASSERT_EQ(run(), -1);
  EXPECT_EQ(IERR, 0);
  EXPECT_EQ(PB.NOBS, 6);
  for (int c = 1; c <= 6; ++c) {
    EXPECT_EQ(disp(c), static_cast<float>(c));
    EXPECT_EQ(order(c), 0);
  }
  EXPECT_EQ(nextCard(), "END");
  // The format is kept blank-padded to the full 80 columns of a card, not trimmed.
  EXPECT_EQ(PB.FMT.size(), 80u);
  EXPECT_EQ(PB.FMT.substr(0, 8), "(2F5.0) ");

  // Unit 13 holds the rows as read and is left after its last record.
  EXPECT_TRUE(nextRecord(SCRATCH13, 1).empty());
  rewindUnit(SCRATCH13);
  // The records have the lengths of the rows of the lower triangle: 1, 2 and 3 values. Row 1 has
  // no values and so no record.
  EXPECT_EQ(nextRecord(SCRATCH13, 1), (std::vector<float>{1}));
  EXPECT_EQ(nextRecord(SCRATCH13, 2), (std::vector<float>{2, 3}));
  EXPECT_EQ(nextRecord(SCRATCH13, 3), (std::vector<float>{4, 5, 6}));
  EXPECT_TRUE(nextRecord(SCRATCH13, 1).empty());

  // Unit 11 is rewound: DISP, then DIST (ratio data: the squared data).
  EXPECT_EQ(nextRecord(SCRATCH11, 6), (std::vector<float>{1, 2, 3, 4, 5, 6}));
  // The whole 4 by 4 square is written, both halves and the zero diagonal. Row 4 holds 4, 5, 6,
  // which gives 16, 25, 36 in the last column and again as the last element of the first three.
  const std::vector<float> d = nextRecord(SCRATCH11, 16);
  const std::vector<float> expected = {0, 1, 4, 16, 1, 0, 9, 25, 4, 9, 0, 36, 16, 25, 36, 0};
  EXPECT_EQ(d, expected);
  EXPECT_TRUE(nextRecord(SCRATCH11, 1).empty());
  expectUnit11MatchesTheCellVectors();

  const std::string rep = report();
  EXPECT_NE(rep.find("\n INPUT DATA FORMAT-\n\n     (2F5.0)"), std::string::npos) << rep;
  EXPECT_EQ(rep.find("INPUT DATA\n"), std::string::npos);  // no listing without NDT = 1
}

// One value tried against one cutoff; missing is 1 or 0 so that it can serve directly as the
// expected flag, as the number taken off NOBS and as the number of messages.
struct CutCase {
  double cut;
  const char* value;  // the datum of cell (2,1), an F6.2 field
  int missing;
};

class STEP1CutoffTest : public STEP1Test, public ::testing::WithParamInterface<CutCase> {};

// The comparison is strict: with a cutoff of 1.0, 0.99 is missing and 1.00 is kept. A blank field
// reads as zero, so it is observed at a cutoff of 0.0. The message must go to both the report and
// the screen, and must not appear when nothing is missing.
TEST_P(STEP1CutoffTest, ValueStrictlyBelowCutIsMissing) {
  const CutCase c = GetParam();
  deck(std::string("(3F6.2)\n") + c.value + "\n  5.00  5.00\n");
  problem({.NROW = 3, .NWC = 0, .CUT = c.cut});
  ASSERT_EQ(run(), -1);
  EXPECT_EQ(order(1), c.missing);
  EXPECT_EQ(PB.NOBS, 3 - c.missing);
  if (c.missing == 1) {
    EXPECT_EQ(disp(1), PB.MISSING);
  }
  const std::string rep = report();
  EXPECT_EQ(count(rep, " KORVEX MESSAGE:  MATRIX   1 HAS    1 MISSING OBSERVATIONS."), c.missing);
  EXPECT_EQ(count(screen.str(), " KORVEX MESSAGE:  MATRIX   1 HAS    1 MISSING OBSERVATIONS."), c.missing);
}

INSTANTIATE_TEST_SUITE_P(Cutoffs, STEP1CutoffTest,
                         ::testing::Values(CutCase{0.0, " -1.00", 1}, CutCase{0.0, " -0.01", 1},
                                           CutCase{0.0, "  0.00", 0}, CutCase{0.0, "      ", 0},
                                           CutCase{1.0, "  0.99", 1}, CutCase{1.0, "  1.00", 0},
                                           CutCase{-2.0, " -1.50", 0}));

// Of 16 cells only (3,2) is below the cutoff, so NOBS is 15 with the diagonal counted. The
// diagonal values of 9 survive on unit 13, but the cell vector gets zeros in their place.
TEST_F(STEP1Test, AsymmetricDiagonalIsKeptOnUnit13AndCountsAsObserved) {
  deck("(4F5.0)\n    9    1    2    3\n    4    9    5    6\n    7   -1    9    8\n    2    3    4    9\n");
  problem({.NROW = 4, .NSIM = 2, .NWC = 0});
  ASSERT_EQ(run(), -1);
  EXPECT_EQ(PB.NOBS, 15);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(disp((i - 1) * 4 + i), 0.0f) << "diagonal " << i;
  // Row by row, cell (3,2) is (3 - 1) * 4 + 2 = 10.
  EXPECT_EQ(order(10), 1);  // cell (3,2)
  EXPECT_EQ(disp(10), PB.MISSING);
  EXPECT_EQ(disp(2), 1.0f);
  rewindUnit(SCRATCH13);
  EXPECT_EQ(nextRecord(SCRATCH13, 4), (std::vector<float>{9, 1, 2, 3}));
  EXPECT_EQ(nextRecord(SCRATCH13, 4), (std::vector<float>{4, 9, 5, 6}));
  EXPECT_EQ(nextRecord(SCRATCH13, 4), (std::vector<float>{7, -1, 9, 8}));
  EXPECT_EQ(nextRecord(SCRATCH13, 4), (std::vector<float>{2, 3, 4, 9}));
  EXPECT_TRUE(nextRecord(SCRATCH13, 1).empty());
  expectAllFinite();
  expectUnit11MatchesTheCellVectors();
  // The helper above has read unit 11 to its end, so it must be rewound before the records are
  // read here.
  rewindUnit(SCRATCH11);
  EXPECT_EQ(nextRecord(SCRATCH11, 16)[9], PB.MISSING);  // cell (3,2)
  const std::vector<float> b = nextRecord(SCRATCH11, 16);
  EXPECT_EQ(b[1], 6.25f);  // (2,1): the mean of 4 and 1, squared (ratio data)
  // Offset 6 is row 3 of column 2, (3 - 1) + 4 * 1. The mean is taken over the valid members of a
  // pair, so the 5 at (2,3) stands alone and is squared to 25.
  EXPECT_EQ(b[6], 25.0f);  // (3,2): missing, takes its mirror 5
  EXPECT_EQ(count(report(), " KORVEX MESSAGE:  MATRIX   1 HAS    1 MISSING OBSERVATIONS."), 1);
}

TEST_F(STEP1Test, RectangularRowsAreFilledAndStructuralCellsGetTheMatrixMean) {
  // 4 row stimuli against 3 column stimuli: points 1-3 are the columns.
  deck("(3F5.0)\n    1    2    3\n    4    5    6\n    7    8    9\n   10   11   12\n");
  // The two sets of stimuli are joined into N = 4 + 3 = 7 points with 49 cells. Points 4-7 are the
  // rows, so data row 1, column 1 is cell (4,1).
  problem({.NROW = 4, .NCOL = 3, .NSIM = 4, .NWC = 0});
  ASSERT_EQ(PB.N, 7);
  ASSERT_EQ(PB.NCELL, 49);
  ASSERT_EQ(run(), -1);
  // 12 data cells and 7 diagonal cells are observed. The remaining 30 join two rows or two columns
  // and are structurally missing.
  EXPECT_EQ(PB.NOBS, 19);
  // The values 1 to 12 add up to 78, so the mean is 6.5. It fills the structural cells in DSUM,
  // while DISP keeps the missing flag there.
  const float t = 78.0f / 12.0f;
  EXPECT_FLOAT_EQ(dsum(1, 2), t);  // column against column
  EXPECT_FLOAT_EQ(dsum(5, 6), t);  // row against row
  EXPECT_EQ(dsum(4, 1), 1.0f);
  EXPECT_EQ(dsum(7, 3), 12.0f);
  EXPECT_EQ(disp((4 - 1) * 7 + 1), 1.0f);
  EXPECT_EQ(disp((7 - 1) * 7 + 3), 12.0f);
  EXPECT_EQ(disp(2), PB.MISSING);
  EXPECT_EQ(order((4 - 1) * 7 + 5), 1);  // row stimulus against row stimulus
  EXPECT_EQ(order((4 - 1) * 7 + 4), 0);  // diagonal
  rewindUnit(SCRATCH13);
  // Unit 13 gets full rows of 7 points. The three column points have no data cards and are filled
  // with a value below the cutoff, here -1; the data rows have their four trailing cells filled
  // the same way.
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(nextRecord(SCRATCH13, 7), std::vector<float>(7, -1.0f)) << i;
  EXPECT_EQ(nextRecord(SCRATCH13, 7), (std::vector<float>{1, 2, 3, -1, -1, -1, -1}));
  // Passes over the records of points 5 and 6 to reach the last row.
  nextRecord(SCRATCH13, 7);
  nextRecord(SCRATCH13, 7);
  EXPECT_EQ(nextRecord(SCRATCH13, 7), (std::vector<float>{10, 11, 12, -1, -1, -1, -1}));
  EXPECT_TRUE(nextRecord(SCRATCH13, 1).empty());
  expectAllFinite();
  expectUnit11MatchesTheCellVectors();
  rewindUnit(SCRATCH11);
  const std::vector<float> d = nextRecord(SCRATCH11, 49);
  EXPECT_EQ(d[(4 - 1) * 7 + 1 - 1], 1.0f);
  EXPECT_EQ(d[1], PB.MISSING);
  // The initial data of a row-column pair are the squared data (ratio).
  EXPECT_EQ(dist(4, 1), 1.0f);
  EXPECT_EQ(dist(1, 4), 1.0f);
  // Structural cells are flagged but not reported: the message counts only data values below the
  // cutoff.
  EXPECT_EQ(report().find("MISSING OBSERVATIONS"), std::string::npos);
}

// Single-precision values just below 1.0E8 are 8 apart, so subtracting 1 rounds back to the
// cutoff. Such a filler would not be strictly below it and would count as observed, raising NOBS
// above 12 + 7 = 19.
TEST_F(STEP1Test, StructuralCellsStayMissingWhereCutMinusOneRoundsToCut) {
  // 1.0E8 - 1 is not a single-precision value; the nearest one is 1.0E8 itself.
  deck(
      "(3E10.3)\n 1.000E+08 2.000E+08 3.000E+08\n 4.000E+08 5.000E+08 6.000E+08\n"
      " 7.000E+08 8.000E+08 9.000E+08\n 1.000E+09 1.100E+09 1.200E+09\n");
  problem({.NROW = 4, .NCOL = 3, .NSIM = 4, .NWC = 0, .CUT = 1.0E8});
  ASSERT_EQ(run(), -1);
  EXPECT_EQ(PB.NOBS, 19);
  EXPECT_EQ(order(2), 1);
  rewindUnit(SCRATCH13);
  const std::vector<float> first = nextRecord(SCRATCH13, 7);
  ASSERT_EQ(first.size(), 7u);
  // Compared in double precision, since the test is whether the stored value really lies below the
  // cutoff.
  EXPECT_LT(static_cast<double>(first[0]), 1.0E8);
  expectAllFinite();
}

// The largest value is 3, so 1, 2, 3 become 3 - 1 = 2, 3 - 2 = 1 and 3 - 3 = 0. The most similar
// pair therefore ends at distance zero, and the initial data are the squares 4, 1 and 0.
TEST_F(STEP1Test, SymmetricSimilaritiesAreSubtractedFromTheirLargestValue) {
  deck("(3F5.0)\n    1\n    2    3\n");
  problem({.NROW = 3, .NDTYP = 1, .NSIM = 1, .NWC = 0});
  ASSERT_EQ(run(), -1);
  EXPECT_EQ(disp(1), 2.0f);
  EXPECT_EQ(disp(2), 1.0f);
  EXPECT_EQ(disp(3), 0.0f);
  EXPECT_EQ(dist(2, 1), 4.0f);
  EXPECT_EQ(dist(3, 2), 0.0f);
}

// Row 2 has only its diagonal, so there is no row mean to take and the mean of the whole matrix
// fills its three cells. The counts include the diagonal: 4 + 1 + 4 + 4 = 13.
TEST_F(STEP1Test, RowConditionalRowWithoutDataGetsTheMatrixMean) {
  deck("(4F5.0)\n    0    1    2    3\n   -1    0   -1   -1\n    2    4    0    5\n    3    5    6    0\n");
  problem({.NROW = 4, .NSIM = 2, .NWC = 2});
  ASSERT_EQ(run(), -1);
  EXPECT_EQ(nobsp(1, 1), 4);
  EXPECT_EQ(nobsp(1, 2), 1);
  EXPECT_EQ(nobsp(1, 3), 4);
  EXPECT_EQ(nobsp(1, 4), 4);
  EXPECT_EQ(PB.NOBS, 13);
  // t = 31 / 9 over the observed off-diagonal cells; then q normalizes.
  const double t = 31.0 / 9.0;
  // The sums of squares by row are 1 + 4 + 9 = 14, three estimates of t, 4 + 16 + 25 = 45 and 9 +
  // 25 + 36 = 70. They are divided by all 16 cells, so the estimates and the zero diagonal both
  // take part. With t about 3.444, q is about 3.207.
  const double q = std::sqrt((14.0 + 3.0 * t * t + 45.0 + 70.0) / 16.0);
  for (int j : {1, 3, 4}) EXPECT_NEAR(dsum(2, j), t / q, 1e-5) << j;
  EXPECT_NEAR(dsum(1, 2), 1.0 / q, 1e-6);
  // Cell 5 is (2,1) and cell 6 is (2,2): the estimates go into DSUM, and DISP still shows the cell
  // as missing.
  EXPECT_EQ(disp(5), PB.MISSING);
  EXPECT_EQ(disp(6), 0.0f);
  expectAllFinite();
  EXPECT_EQ(count(report(), "MATRIX   1 HAS    3 MISSING OBSERVATIONS."), 1);
}

// A row with some data uses its own mean and not that of the matrix.
TEST_F(STEP1Test, RowConditionalMissingCellsGetTheirRowMean) {
  deck("(4F5.0)\n    0    1   -1    3\n    1    0    1    1\n    2    4    0    5\n    3    5    6    0\n");
  problem({.NROW = 4, .NSIM = 2, .NWC = 2, .NDT = 0, .IDEBUG = 1});
  ASSERT_EQ(run(), -1);
  EXPECT_EQ(nobsp(1, 1), 3);
  // Row 1 has observed 1 and 3: the missing cell becomes 2 before normalizing.
  EXPECT_FLOAT_EQ(dsum(1, 3) / dsum(1, 2), 2.0f);
  const std::string rep = report();
  EXPECT_NE(rep.find(" DATA WITH MISSING ESTIMATED BY ROW OR MATRIX MEAN\n     0.00    1.00    2.00    3.00"),
            std::string::npos)
      << rep;
}

// The three distances expected after squaring, for the raw values 1, 2 and 4 in cells (2,1), (3,1)
// and (3,2).
struct ConstantCase {
  int NDTYP;
  float d21, d31, d32;
};
class STEP1ConstantTest : public STEP1Test, public ::testing::WithParamInterface<ConstantCase> {};

// The raw values break the triangle inequality, as 1 + 2 - 4 = -1. Taking -1 away from each gives
// 2, 3 and 5, where 2 + 3 just reaches 5, and the squares are 4, 9 and 25. With NDTYP 1 no
// constant is applied and the squares stay 1, 4 and 16. The diagonal stays zero in both cases.
TEST_P(STEP1ConstantTest, AdditiveConstantRemovesTriangleViolations) {
  const ConstantCase c = GetParam();
  deck("(3F5.0)\n    1\n    2    4\n");
  problem({.NROW = 3, .NDTYP = c.NDTYP, .NWC = 0});
  ASSERT_EQ(run(), -1);
  EXPECT_EQ(dist(2, 1), c.d21);
  EXPECT_EQ(dist(3, 1), c.d31);
  EXPECT_EQ(dist(3, 2), c.d32);
  EXPECT_EQ(dist(1, 3), c.d31);
  EXPECT_EQ(dist(2, 2), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Levels, STEP1ConstantTest,
                         ::testing::Values(ConstantCase{2, 4, 9, 25},  // a = -1 from 1 + 2 - 4
                                           ConstantCase{3, 4, 9, 25}, ConstantCase{1, 1, 4, 16}));

// The expected squared estimate of the missing cell (3,2) under one setting of NOULB: 0 takes the
// midpoint of the triangle bounds, 1 the mean.
struct EstimateCase {
  int NOULB;
  float d32;
};
class STEP1EstimateTest : public STEP1Test, public ::testing::WithParamInterface<EstimateCase> {};

// Through point 1 the bounds are |2 - 1| = 1 and 2 + 1 = 3, and point 4 gives the same two. The
// mean is (1 + 2 + 3 + 2 + 1) / 5 = 1.8. The estimate enters only the initial data; DISP and ORDER
// go on marking cell 3 as missing.
TEST_P(STEP1EstimateTest, MissingInitialDataFromBoundsOrMeans) {
  // Points on a line at 0, 1, 2, 3 with d(3,2) missing: the triangle bounds
  // through points 1 and 4 give [1, 3], midpoint 2; the matrix mean is 1.8.
  deck("(3F5.0)\n    1\n    2   -1\n    3    2    1\n");
  problem({.NROW = 4, .NDTYP = 1, .NWC = 0, .NOULB = GetParam().NOULB});
  ASSERT_EQ(run(), -1);
  EXPECT_FLOAT_EQ(dist(3, 2), GetParam().d32);
  EXPECT_FLOAT_EQ(dist(2, 3), GetParam().d32);
  EXPECT_EQ(dist(4, 1), 9.0f);
  EXPECT_EQ(disp(3), PB.MISSING);
  EXPECT_EQ(order(3), 1);
}

INSTANTIATE_TEST_SUITE_P(Estimates, STEP1EstimateTest,
                         ::testing::Values(EstimateCase{0, 4.0f}, EstimateCase{1, 1.8f * 1.8f}));

// An estimate is needed only where both cells of a pair are missing. The matrix mean of 16 / 5 =
// 3.2 is therefore not used here, although NOULB = 1 selects means.
TEST_F(STEP1Test, AsymmetricMissingCellTakesItsMirrorForTheInitialData) {
  deck("(3F5.0)\n    0    1    2\n    3    0   -1\n    4    6    0\n");
  problem({.NROW = 3, .NSIM = 2, .NWC = 0, .NOULB = 1});
  ASSERT_EQ(run(), -1);
  EXPECT_EQ(dist(3, 2), 36.0f);  // (2,3) missing: the valid (3,2) = 6 counts
  EXPECT_EQ(dist(2, 1), 4.0f);   // (1 + 3) / 2 = 2
  EXPECT_EQ(dist(3, 1), 9.0f);   // (2 + 4) / 2 = 3
}

// Matrices 1 and 3 have no data and matrix 2 has. All three must still be read before the problem
// is given up, or the next problem would start in the middle of these cards.
TEST_F(STEP1Test, MatrixWithoutDataEndsTheProblemButTheDeckStaysInStep) {
  deck("(3F5.0)\n   -1\n   -1   -1\n    1\n    2    3\n   -1\n   -1   -1\nEND\n");
  problem({.NROW = 3, .NS = 3, .NWC = 1});
  // Cleared first so that the 1 checked below must come from this call.
  RS.STATUS = 0;
  ASSERT_EQ(run(), -1);
  EXPECT_EQ(IERR, 1);
  EXPECT_EQ(RS.STATUS, 1);
  EXPECT_EQ(nextCard(), "END");
  EXPECT_TRUE(nextRecord(SCRATCH11, 1).empty());  // unit 11 not written
  rewindUnit(SCRATCH13);
  int records = 0;
  while (!nextRecord(SCRATCH13, 1).empty()) ++records;
  // Two rows for each of three matrices, written even for those without data.
  EXPECT_EQ(records, 6);
  const std::string rep = report();
  // One heading serves both matrices; each adds its own line below it.
  EXPECT_EQ(count(rep, " KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED."), 1);
  EXPECT_NE(rep.find("\n KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED.\n         ALL DATA MISSING FOR MATRIX   1\n"),
            std::string::npos)
      << rep;
  EXPECT_NE(rep.find("\n         ALL DATA MISSING FOR MATRIX   3\n"), std::string::npos);
  EXPECT_EQ(rep.find("FOR MATRIX   2"), std::string::npos);
  EXPECT_EQ(rep.find("STIMULUS"), std::string::npos);
  EXPECT_NE(screen.str().find("ALL DATA MISSING FOR MATRIX   3"), std::string::npos);
}

// The diagonal counts as observed, giving this matrix a count of 3, so the test for missing data
// has to look at the cells off the diagonal.
TEST_F(STEP1Test, AsymmetricMatrixWithOnlyItsDiagonalHasNoData) {
  deck("(3F5.0)\n    0   -1   -1\n   -1    0   -1\n   -1   -1    0\n");
  problem({.NROW = 3, .NSIM = 2, .NWC = 1});
  ASSERT_EQ(run(), -1);
  EXPECT_EQ(IERR, 1);
  EXPECT_NE(report().find("ALL DATA MISSING FOR MATRIX   1"), std::string::npos);
}

TEST_F(STEP1Test, AllZeroConditionalMatrixIsLeftUnnormalized) {
  // Equal similarities become zero dissimilarities: no divisor exists.
  deck("(3F5.0)\n    5\n    5    5\n");
  problem({.NROW = 3, .NDTYP = 2, .NSIM = 1, .NWC = 1});
  ASSERT_EQ(run(), -1);
  EXPECT_EQ(IERR, 0);
  // Each value is 5 - 5 = 0, so the root mean square is zero and dividing by it would give values
  // that are not finite. The stage warns and carries on with IERR at 0.
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(disp(c), 0.0f);
  expectAllFinite();
  EXPECT_EQ(dsum(2, 1), 0.0f);
  const std::string warning =
      "\n KORVEX WARNING:  MATRIX   1 HAS NO DATA VALUE OTHER THAN ZERO.\n        IT IS LEFT UNNORMALIZED.\n";
  EXPECT_NE(report().find(warning), std::string::npos);
  EXPECT_NE(screen.str().find(warning), std::string::npos);
}

// The divisor is the root of the mean square over the observed cells, with the zero included: (9 +
// 16 + 0) / 3. That gives q of about 2.887, so 3 and 4 become about 1.039 and 1.386.
TEST_F(STEP1Test, ConditionalDataAreScaledToUnitMeanSquare) {
  deck("(3F5.0)\n    3\n    4    0\n");
  problem({.NROW = 3, .NWC = 1});
  ASSERT_EQ(run(), -1);
  const double q = std::sqrt(25.0 / 3.0);
  EXPECT_FLOAT_EQ(disp(1), static_cast<float>(3.0 / q));
  EXPECT_FLOAT_EQ(disp(2), static_cast<float>(4.0 / q));
  EXPECT_EQ(nobsp(1, 1), 3);
}

TEST_F(STEP1Test, DsumAddsTheMatricesAndDispFollowsCellOrder) {
  deck("(3F5.0)\n    1\n    2    3\n    4\n    5    6\n");
  problem({.NROW = 3, .NS = 2, .NWC = 0});
  ASSERT_EQ(run(), -1);
  // DSUM is the sum over the matrices: 1 + 4 = 5 for (2,1) and 3 + 6 = 9 for (3,2). DISP keeps
  // them apart, with cells 4 to 6 holding the second matrix.
  EXPECT_EQ(dsum(2, 1), 5.0f);
  EXPECT_EQ(dsum(3, 2), 9.0f);
  for (int c = 1; c <= 6; ++c) EXPECT_EQ(disp(c), static_cast<float>(c));
  EXPECT_EQ(dist(2, 1, 2), 16.0f);
  EXPECT_EQ(nextRecord(SCRATCH11, 6), (std::vector<float>{1, 2, 3, 4, 5, 6}));
  // The second matrix starts after the 9 elements of the first, and (2,1) is offset 1 within it.
  EXPECT_EQ(nextRecord(SCRATCH11, 18)[9 + 1], 16.0f);  // element (2,1,2)
}

// --- Listings ---------------------------------------------------------------

TEST_F(STEP1Test, ListingOfSymmetricDataAsRead) {
  deck("(3F5.0)\n    1\n    2    3\n");
  problem({.NROW = 3, .NSIM = 1, .NWC = 0, .NDT = 1});
  ASSERT_EQ(run(), -1);
  const std::string rep = report();
  const std::string listing =
      "\f\n\n\n INPUT DATA\n\n MATRIX   1\n\n\n"
      "                      1         2         3\n"
      "               1     0.000\n"
      "               2     1.000     0.000\n"
      "               3     2.000     3.000     0.000\n";
  EXPECT_NE(rep.find(listing), std::string::npos) << rep;
}

// Unlike DISP, where the diagonal is set to zero, the listing keeps the 9s from the cards.
TEST_F(STEP1Test, ListingOfAsymmetricDataShowsTheDiagonalAsRead) {
  deck("(3F5.0)\n    9    1    2\n    3    9    4\n    5    6    9\n");
  problem({.NROW = 3, .NSIM = 2, .NWC = 0, .NDT = 1});
  ASSERT_EQ(run(), -1);
  const std::string listing =
      " MATRIX   1\n\n\n"
      "                      1         2         3\n"
      "               1     9.000     1.000     2.000\n"
      "               2     3.000     9.000     4.000\n"
      "               3     5.000     6.000     9.000\n";
  EXPECT_NE(report().find(listing), std::string::npos);
}

// Rows are numbered 1 to 4 here, not by their point numbers 4 to 7, and the filler cells do not
// appear.
TEST_F(STEP1Test, ListingOfRectangularDataShowsOnlyTheDataBlock) {
  deck("(3F5.0)\n    1    2    3\n    4    5    6\n    7    8    9\n   10   11   12\n");
  problem({.NROW = 4, .NCOL = 3, .NSIM = 4, .NWC = 0, .NDT = 1});
  ASSERT_EQ(run(), -1);
  const std::string listing =
      " MATRIX   1\n\n\n"
      "                      1         2         3\n"
      "               1     1.000     2.000     3.000\n"
      "               2     4.000     5.000     6.000\n"
      "               3     7.000     8.000     9.000\n"
      "               4    10.000    11.000    12.000\n";
  const std::string rep = report();
  EXPECT_NE(rep.find(listing), std::string::npos) << rep;
}

// Wish, M. (1971), mean similarity ratings of 12 nations (as in Kruskal &
// Wish 1978, Multidimensional Scaling), the data cards of the shared deck
// wsh-o32: 12 stimuli give two column blocks.
TEST_F(STEP1Test, TwelveNationsListInTwoColumnBlocks) {
  deck(
      "(10F5.2)\n"
      " 4.83\n"
      " 5.28 4.56\n"
      " 3.44 5.00 5.17\n"
      " 4.72 4.00 4.11 4.78\n"
      " 4.50 4.83 4.00 5.83 3.44\n"
      " 3.83 3.33 3.61 4.67 4.00 4.11\n"
      " 3.50 3.39 2.94 3.83 4.22 4.50 4.83\n"
      " 2.39 4.00 5.50 4.39 3.67 4.11 3.00 4.17\n"
      " 3.06 3.39 5.44 4.39 5.06 4.50 4.17 4.61 5.72\n"
      " 5.39 2.39 3.17 3.33 5.94 4.28 5.94 6.06 2.56 5.00\n"
      " 3.17 3.50 5.11 4.28 4.72 4.00 4.44 4.28 5.06 6.67\n"
      " 3.56\n");
  problem({.NROW = 12, .NDTYP = 3, .NSIM = 1, .NWC = 1, .NDT = 1});
  ASSERT_EQ(run(), -1);
  EXPECT_EQ(IERR, 0);
  EXPECT_EQ(PB.NOBS, 66);
  expectAllFinite();
  const std::vector<std::string> rep = lines(report());
  int heading = 0;
  for (const std::string& l : rep) {
    if (l ==
        "                      1         2         3         4         5         6         7         8         9       "
        " 10")
      ++heading;
    if (l == "                     11        12") ++heading;
  }
  // The page is ten columns wide, so columns 11 and 12 form a second block with a heading of its
  // own. Row 12 is therefore split: ten values in the first block, then 3.560 and the zero
  // diagonal.
  EXPECT_EQ(heading, 2);
  EXPECT_NE(std::find(rep.begin(), rep.end(), "              12     3.560     0.000"), rep.end());
  EXPECT_NE(std::find(rep.begin(), rep.end(),
                      "              12     3.170     3.500     5.110     4.280     4.720     4.000     4.440     "
                      "4.280     5.060     6.670"),
            rep.end());
}

// Each search starts where the previous heading was found, so the headings must come in this order
// and not merely be present. The pattern 001000 flags cell 3 of 6, which is (3,2), the -1 in the
// deck.
TEST_F(STEP1Test, DebuggingListingsFollowTheSteps) {
  deck("(3F5.0)\n    1\n    2   -1\n    3    2    1\n");
  problem({.NROW = 4, .NDTYP = 2, .NWC = 1, .IDEBUG = 1});
  ASSERT_EQ(run(), -1);
  const std::string rep = report();
  size_t at = 0;
  for (const char* h : {" RAW DATA AS READ FROM DATA SET", " MISSING DATA PATTERN", " 001000",
                        " DATA WITH MISSING ESTIMATED BY ROW OR MATRIX MEAN", " NORMALIZED DATA AND MEANS",
                        " DATA AFTER MISSING FLAGGED", " MISSING DATA NOW ESTIMATED BY MEAN U/L BOUNDS",
                        " DATA SQUARED WITH ADDITIVE CONSTANT ESTIMATED (INICON DATA)"}) {
    const size_t p = rep.find(h, at);
    ASSERT_NE(p, std::string::npos) << h << "\n" << rep;
    at = p;
  }
}

// --- Bad input ----------------------------------------------------------------

struct BadCase {
  const char* name;
  const char* deck;
  std::vector<std::string> expected;  // parts of the fatal message
};
class STEP1BadInputTest : public STEP1Test, public ::testing::WithParamInterface<BadCase> {};

TEST_P(STEP1BadInputTest, EndsTheRunNamingFileLineMatrixAndRow) {
  deck(GetParam().deck);
  problem({.NROW = 3, .NWC = 1});
  EXPECT_EQ(run(), 1);
  const std::string rep = report();
  EXPECT_NE(rep.find(" KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED."), std::string::npos) << rep;
  for (const std::string& e : GetParam().expected) {
    EXPECT_NE(rep.find(e), std::string::npos) << e << "\n" << rep;
    EXPECT_NE(screen.str().find(e), std::string::npos) << e;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, STEP1BadInputTest,
    ::testing::Values(
        BadCase{"UnreadableValue",
                "(3F5.0)\n    1\n    2  x.y\n",
                {"MATRIX 1, ROW 3: FILE deck.dek, LINE 3, COLUMNS 6-10.", "FOUND '  x.y'"}},
        BadCase{"DataEndEarly", "(3F5.0)\n    1\n", {"MATRIX 1, ROW 3: FILE deck.dek, LINE 3.", "ENDS AFTER LINE 2"}},
        BadCase{"RowAcrossCardsEndsEarly", "(1F5.0)\n    1\n    2\n", {"MATRIX 1, ROW 3: FILE deck.dek, LINE 4."}},
        BadCase{"NoFormatCard", "", {"THE DATA FORMAT CARD: FILE deck.dek, LINE 1.", "THE FILE IS EMPTY."}},
        BadCase{"FormatWithoutClosingParenthesis",
                "(3F5.0\n    1\n    2    3\n",
                {"THE DATA FORMAT CARD: FILE deck.dek, LINE 1, COLUMNS", "INVALID FORMAT"}},
        BadCase{"FormatWithUnknownDescriptor",
                "(3Q5.0)\n    1\n    2    3\n",
                {"THE DATA FORMAT CARD: FILE deck.dek, LINE 1, COLUMNS 3-3.", "INVALID FORMAT"}},
        BadCase{"FormatWithIntegerFields",
                "(3I5)\n    1\n    2    3\n",
                {"THE DATA FORMAT CARD: FILE deck.dek, LINE 1.", "FOUND '(3I5)': INVALID FORMAT FOR REAL DATA"}},
        BadCase{"FormatWithoutFields",
                "(5X)\n    1\n    2    3\n",
                {"THE DATA FORMAT CARD: FILE deck.dek, LINE 1.", "INVALID FORMAT FOR REAL DATA"}},
        BadCase{"FormatWithAFieldAfterTheFirst",
                "(F5.0,A5)\n    1\n    2    3\n",
                {"THE DATA FORMAT CARD: FILE deck.dek, LINE 1.", "INVALID FORMAT FOR REAL DATA"}},
        BadCase{"ValueBeyondTheDataLimit",
                "(3E10.2)\n   1.0E+20\n      1.00      2.00\n",
                {"MATRIX 1, ROW 2: FILE deck.dek, LINE 2.", "VALUE 1 OF THE ROW IS"}},
        BadCase{"OverflowingValue",
                "(3E10.2)\n      1.00\n      2.00   1.0E+99\n",
                {"MATRIX 1, ROW 3: FILE deck.dek, LINE 3"}}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

// --- The data-input unit -------------------------------------------------------

class STEP1RefusedUnitTest : public STEP1Test, public ::testing::WithParamInterface<int> {};

// The unit is checked before the format card is read, which is why the first card of the deck is
// still next.
TEST_P(STEP1RefusedUnitTest, RefusedBeforeAnythingIsRead) {
  deck("(3F5.0)\n    1\n    2    3\n");
  problem({.NROW = 3, .NWC = 0, .INDATA = GetParam()});
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(nextCard(), "(3F5.0)");  // the deck was not touched
  const std::string rep = report();
  EXPECT_NE(rep.find(" KORVEX FATAL ERROR:  COMPUTATIONS TERMINATED.\n        DATA CANNOT BE READ FROM UNIT INDATA = "),
            std::string::npos)
      << rep;
  EXPECT_NE(screen.str().find("DATA CANNOT BE READ FROM UNIT INDATA"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Units, STEP1RefusedUnitTest, ::testing::Values(2, 3, 11, 12, 13, -1, -20, 0));

// The format card always comes from the deck, one for each problem, while the values come from
// fort.8. The second run must find that file where the first left it; reopening or rewinding it
// would give 1 and 3 again in place of 4 and 6.
TEST_F(STEP1Test, OtherUnitReadsFortFileAndStaysPositioned) {
  deck("(3F5.0)\n(3F5.0)\n");
  writeFile("fort.8", "    1\n    2    3\n    4\n    5    6\n");
  problem({.NROW = 3, .NWC = 0, .INDATA = 8});
  ASSERT_EQ(run(), -1);
  EXPECT_EQ(disp(1), 1.0f);
  EXPECT_EQ(disp(3), 3.0f);
  // The next problem continues in the same file.
  problem({.NROW = 3, .NWC = 0, .INDATA = 8});
  ASSERT_EQ(run(), -1);
  EXPECT_EQ(disp(1), 4.0f);
  EXPECT_EQ(disp(3), 6.0f);
  EXPECT_EQ(nextCard(), "<end>");
}

// The absence shows at the first read of a value, so the message names row 2, the first row that
// has a card.
TEST_F(STEP1Test, MissingFortFileIsNamed) {
  deck("(3F5.0)\n");
  problem({.NROW = 3, .NWC = 0, .INDATA = 9});
  EXPECT_EQ(run(), 1);
  EXPECT_NE(report().find("MATRIX 1, ROW 2: FILE fort.9"), std::string::npos);
}

TEST_F(STEP1Test, BadValueInFortFileNamesThatFile) {
  deck("(3F5.0)\n");
  writeFile("fort.7", "    1\n    2    #\n");
  problem({.NROW = 3, .NWC = 0, .INDATA = 7});
  EXPECT_EQ(run(), 1);
  EXPECT_NE(report().find("MATRIX 1, ROW 3: FILE fort.7, LINE 2, COLUMNS 6-10."), std::string::npos);
}

// A cutoff below every value marks nothing missing however far it lies
// beyond the data, even beyond the single-precision range; the structural
// cells of rectangular data stay missing and get the same estimates as with
// a cutoff just below the data.
TEST_F(STEP1Test, CutoffFarBelowTheDataMarksNothingMissing) {
  deck("(3F5.0)\n   -1\n    2    3\n");
  problem({.NROW = 3, .NWC = 0, .CUT = -1.0E20});
  ASSERT_EQ(run(), -1);
  EXPECT_EQ(PB.NOBS, 3);
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(order(c), 0) << c;
  EXPECT_EQ(disp(1), -1.0f);
  EXPECT_EQ(report().find("MISSING OBSERVATIONS"), std::string::npos);
  expectAllFinite();
}

// The structural cells are filled from the cutoff, so a far cutoff gives huge fillers. Equal DIST
// and ORDER show that these serve only as flags and do not leak into the means or the additive
// constant.
TEST_F(STEP1Test, RectangularDataWithAFarCutoffAreThoseOfACutoffAtZero) {
  const std::string data = "(3F5.0)\n    1    2    3\n    4    5    6\n    7    8    9\n   10   11   12\n";
  auto prepared = [&](double cut) {
    deck(data);
    problem({.NROW = 4, .NCOL = 3, .NDTYP = 2, .NSIM = 4, .NWC = 0, .CUT = cut});
    EXPECT_EQ(run(), -1);
    expectAllFinite();
    return std::make_pair(area.DIST, area.ORDER);
  };
  const auto atZero = prepared(0.0);
  // The first two lie within the single-precision range, where subtracting 1 is lost in rounding;
  // the third lies below its lowest value.
  for (const double cut : {-1.0E15, -1.0E20, -1.0E300}) {
    SCOPED_TRACE(cut);
    const auto far = prepared(cut);
    EXPECT_EQ(far.first, atZero.first);
    EXPECT_EQ(far.second, atZero.second);
    rewindUnit(SCRATCH13);
    const std::vector<float> first = nextRecord(SCRATCH13, 7);
    ASSERT_EQ(first.size(), 7u);
    EXPECT_TRUE(std::isfinite(first[0]));
    // CUT - 1, or the lowest single-precision value where none lies below CUT.
    if (cut < static_cast<double>(std::numeric_limits<float>::lowest()))
      EXPECT_EQ(first[0], std::numeric_limits<float>::lowest());
    else
      EXPECT_LT(static_cast<double>(first[0]), cut);
  }
}

// A cutoff of -3.5 lies just under the smallest value, -3, so both runs observe the same cells.
// The comparison allows a small relative and absolute difference instead of asking for equality.
TEST_F(STEP1Test, RectangularDataWithNegativeValuesAndAFarCutoffAreThoseOfACutoffBelowThem) {
  const std::string data = "(3F5.0)\n   -3    2    3\n    4    5    6\n    7    8    9\n   10   11   12\n";
  auto prepared = [&](double cut) {
    deck(data);
    problem({.NROW = 4, .NCOL = 3, .NDTYP = 2, .NSIM = 4, .NWC = 0, .CUT = cut});
    EXPECT_EQ(run(), -1);
    expectAllFinite();
    return std::vector<float>(area.DIST.begin(), area.DIST.end());
  };
  const std::vector<float> below = prepared(-3.5);
  const std::vector<float> far = prepared(-1.0E20);
  ASSERT_EQ(far.size(), below.size());
  for (int i = 1; i <= 7; ++i)
    for (int j = 1; j <= 7; ++j) {
      const float b = below[static_cast<size_t>((j - 1) * 7 + i - 1)];
      EXPECT_NEAR(far[static_cast<size_t>((j - 1) * 7 + i - 1)], b, 1.0E-5f * std::fabs(b) + 1.0E-5f) << i << "," << j;
    }
}

// The opposite extreme: every cell is below the cutoff, which ends the problem through IERR and
// not through RunEnded.
TEST_F(STEP1Test, CutoffAboveEveryValueLeavesNoData) {
  deck("(3F5.0)\n    1\n    2    3\n");
  problem({.NROW = 3, .NWC = 0, .CUT = 1.0E20});
  ASSERT_EQ(run(), -1);
  EXPECT_EQ(IERR, 1);
  EXPECT_NE(report().find("ALL DATA MISSING FOR MATRIX   1"), std::string::npos);
}

TEST_F(STEP1Test, CutoffThatIsNoFiniteNumberIsRefused) {
  deck("(3F5.0)\n    1\n    2    3\n");
  problem({.NROW = 3, .NWC = 0});
  // Set directly after problem(), so the stage's own check has to catch it.
  PB.CUT = std::numeric_limits<double>::infinity();
  EXPECT_EQ(run(), 1);
  EXPECT_NE(report().find("THE DATA CUTOFF CUT IS NOT A FINITE NUMBER."), std::string::npos);
}

// The whole run: a "no cutoff" value far below the data runs to the final
// configuration, with exactly the results of a cutoff at zero (the data are
// non-negative).
TEST(STEP1WholeRun, NoCutoffValueRunsLikeACutoffAtZero) {
  const std::string dir = std::string(KORVEX_SOURCE_DIR) + "/tests/data/";
  const std::string nocut = test::readFile(dir + "variants/brk-i2-nocut.dek");
  const std::string zero = test::readFile(dir + "decks/brk-i2.dek");
  ASSERT_FALSE(nocut.empty());
  const test::RunResult far = test::runDeck(nocut);
  const test::RunResult atZero = test::runDeck(zero);
  EXPECT_EQ(far.status, 0) << far.screen;
  // Confirms that the deck really carries the far cutoff; otherwise the equality below would prove
  // nothing about it.
  EXPECT_TRUE(test::contains(far.report, "  CUT  - DATA CUTOFF                             -0.100000E+21\n"));
  EXPECT_TRUE(test::contains(far.report, "DERIVED STIMULUS CONFIGURATION"));
  // Only the title and the cutoff's line differ.
  auto withoutTitleAndCutoff = [](const std::string& r) {
    std::istringstream in(r);
    std::string kept, line;
    while (std::getline(in, line))
      if (!line.starts_with("BREAKFAST") && !line.starts_with(" JOB TITLE") && !line.starts_with("  CUT "))
        kept += line + "\n";
    return kept;
  };
  EXPECT_EQ(withoutTitleAndCutoff(far.report), withoutTitleAndCutoff(atZero.report));
}

// --- Invariants over many shapes -------------------------------------------------

namespace invariants {

// One combination of data layout (NSIM), conditionality (NWC), measurement level (NDTYP) and way
// of estimating missing initial data (NOULB).
struct Shape {
  int NSIM, NWC, NDTYP, NOULB;
};

class STEP1InvariantTest : public STEP1Test, public ::testing::WithParamInterface<Shape> {};

// Every shape of data, with about one cell in eight missing: the cell vectors
// agree with the flags, the counts add up, and the initial data are a finite,
// symmetric, non-negative matrix with a zero diagonal.
TEST_P(STEP1InvariantTest, CellVectorsAndInitialDataAreConsistent) {
  const Shape sh = GetParam();
  const bool symmetric = sh.NSIM <= 1, rectangular = sh.NSIM >= 4;
  const int NROW = 6, NCOL = rectangular ? 4 : 6, NS = 3;
  // The seed is built from the shape, so each case gets the same data on every run and a failure
  // can be repeated.
  unsigned state = 12345u + static_cast<unsigned>(sh.NSIM * 100 + sh.NWC * 10 + sh.NDTYP + sh.NOULB * 1000);
  // A linear congruential generator on unsigned arithmetic, where wrapping is well defined. The
  // upper bits are used, reduced to 0 to 999.
  auto next = [&state]() {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % 1000u);
  };
  std::string text = "(8F7.2)\n";
  int rows = 0;
  for (int k = 1; k <= NS; ++k) {
    // A symmetric matrix gives only the i - 1 values left of the diagonal, so row 1 has no card.
    const int first = symmetric ? 2 : 1;
    for (int i = first; i <= NROW; ++i) {
      const int n = symmetric ? i - 1 : NCOL;
      std::string card;
      for (int j = 1; j <= n; ++j) {
        const int r = next();
        // 125 of 1000 draws give -1, which is below the cutoff. The rest run from 0.5 + 1.25 =
        // 1.75 to 10.49, well clear of it and short enough for the field.
        const double v = r < 125 ? -1.0 : 0.5 + r / 100.0;
        char field[16];
        std::snprintf(field, sizeof field, "%7.2f", v);
        card += field;
        // Eight fields of seven columns fill 56 columns; this must stay in step with the format
        // (8F7.2) on the first card.
        if (card.size() == 56 || j == n) {
          text += card + "\n";
          card.clear();
        }
      }
      ++rows;
    }
  }
  deck(text);
  problem({.NROW = NROW,
           .NCOL = rectangular ? NCOL : 0,
           .NS = NS,
           .NDTYP = sh.NDTYP,
           .NSIM = sh.NSIM,
           .NWC = sh.NWC,
           .NOULB = sh.NOULB});
  ASSERT_EQ(run(), -1);
  ASSERT_EQ(IERR, 0);
  const int N = PB.N;
  int observed = 0;
  for (int c = 1; c <= PB.NTOT; ++c) {
    ASSERT_TRUE(order(c) == 0 || order(c) == 1);
    // Holds in both directions: a flagged cell has the missing value, and no observed cell does.
    EXPECT_EQ(disp(c) == PB.MISSING, order(c) == 1) << c;
    EXPECT_TRUE(std::isfinite(disp(c)));
    observed += order(c) == 0 ? 1 : 0;
  }
  EXPECT_EQ(PB.NOBS, observed);
  // Row-conditional counts are spread over the rows, and matrix-conditional ones have a single
  // count per matrix in the first place. Either way they must add up to NOBS.
  if (sh.NWC == 2) {
    int sum = 0;
    for (int k = 1; k <= NS; ++k)
      for (int i = 1; i <= N; ++i) sum += nobsp(k, i);
    EXPECT_EQ(sum, observed);
  } else if (sh.NWC == 1) {
    int sum = 0;
    for (int k = 1; k <= NS; ++k) sum += nobsp(k, 1);
    EXPECT_EQ(sum, observed);
  }
  for (int k = 1; k <= NS; ++k) {
    for (int i = 1; i <= N; ++i) {
      EXPECT_EQ(dist(i, i, k), 0.0f);
      for (int j = 1; j <= N; ++j) {
        ASSERT_TRUE(std::isfinite(dist(i, j, k))) << i << "," << j << "," << k;
        EXPECT_GE(dist(i, j, k), 0.0f);
        // Exact equality is meant: both halves must hold the same value even for asymmetric data,
        // where each pair is merged into one.
        EXPECT_EQ(dist(i, j, k), dist(j, i, k));
      }
    }
  }
  for (int x = 0; x < N * N; ++x) EXPECT_TRUE(std::isfinite(area.DSUM[static_cast<size_t>(x)]));
  // Unit 13: one record per row of every matrix (rectangular: every point).
  rewindUnit(SCRATCH13);
  int records = 0;
  while (!nextRecord(SCRATCH13, 1).empty()) ++records;
  // Rectangular data write all N = 6 + 4 = 10 points, 30 records for three matrices. Otherwise
  // there is one record per row read: 15 for symmetric data and 18 for asymmetric.
  EXPECT_EQ(records, rectangular ? NS * N : rows);
  expectUnit11MatchesTheCellVectors();
}

// Row-conditional data (NWC = 2) are left out for the symmetric layouts. That leaves 2 * 2 * 4 =
// 16 symmetric shapes and 4 * 3 * 4 = 48 others, 64 in all.
std::vector<Shape> shapes() {
  std::vector<Shape> out;
  for (int NSIM = 0; NSIM <= 5; ++NSIM)
    for (int NWC = 0; NWC <= 2; ++NWC)
      for (int NDTYP : {1, 3})
        for (int NOULB : {0, 1})
          if (!(NWC == 2 && NSIM <= 1)) out.push_back({NSIM, NWC, NDTYP, NOULB});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Shapes, STEP1InvariantTest, ::testing::ValuesIn(shapes()),
                         [](const ::testing::TestParamInfo<Shape>& i) {
                           const Shape s = i.param;
                           // GoogleTest needs unique names of letters, digits and underscores;
                           // using all four fields keeps any two shapes apart.
                           return "NSIM" + std::to_string(s.NSIM) + "_NWC" + std::to_string(s.NWC) + "_NDTYP" +
                                  std::to_string(s.NDTYP) + "_NOULB" + std::to_string(s.NOULB);
                         });

}  // namespace invariants

}  // namespace
}  // namespace korvex
