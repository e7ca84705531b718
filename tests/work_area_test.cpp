#include "core/work_area.h"

#include <gtest/gtest.h>
#include "core/run.h"

namespace korvex {
namespace {

// The counts the control-card reader derives for a problem, written out as
// known values, so that the layout is tested on its own.
struct Counts {
  int N, NS, NSIM, NDTYP, NWC, NDEG, NCELL, NTOT, NSQ, NSQS, MDIM, MDIM1, MDIM2, NDMX, IGEN;
};

void setProblem(const Counts& c) {
  ParameterBlock p;
  p.N = c.N;
  p.NS = c.NS;
  p.NSIM = c.NSIM;
  p.NDTYP = c.NDTYP;
  p.NWC = c.NWC;
  p.NDEG = c.NDEG;
  p.NCELL = c.NCELL;
  p.NTOT = c.NTOT;
  p.NSQ = c.NSQ;
  p.NSQS = c.NSQS;
  p.MDIM = c.MDIM;
  p.MDIM1 = c.MDIM1;
  p.MDIM2 = c.MDIM2;
  p.NDMX = c.NDMX;
  p.IGEN = c.IGEN;
  PB = p;
}

// 10 symmetric ordinal stimuli, matrix conditional, 2 dimensions.
constexpr Counts kReference = {10, 1, 0, 3, 1, 1, 45, 45, 100, 100, 2, 3, 4, 45, 0};
// The same with 3 matrices; the generalized model switched on.
constexpr Counts kThreeMatrices = {10, 3, 0, 3, 1, 1, 45, 135, 100, 300, 2, 3, 4, 135, 0};
constexpr Counts kThreeMatricesGeneralized = {10, 3, 0, 3, 1, 1, 45, 135, 100, 300, 2, 3, 4, 135, 1};
// 5 asymmetric interval stimuli, 2 matrices, row conditional, degree 1.
constexpr Counts kRowConditionalInterval = {5, 2, 2, 2, 2, 1, 25, 50, 25, 50, 2, 3, 4, 0, 0};
// 8 symmetric ratio stimuli, 100 matrices, 6 dimensions.
constexpr Counts kManyMatricesSixDimensions = {8, 100, 0, 1, 1, 1, 28, 2800, 64, 6400, 6, 7, 36, 0, 0};

TEST(WorkAreaLayout, ReferenceProblemNeeds3388Words) {
  setProblem(kReference);
  computePointers();
  const int sizes[] = {45, 100, 2778, 100, 100, 30, 30, 3, 30, 20, 4, 4, 4, 2, 2, 2, 10, 9, 3, 3, 1, 10, 0, 1, 46, 46};
  for (int k = 0; k <= 25; ++k) {
    EXPECT_EQ(regionSize(k), sizes[k]) << "region " << k;
    EXPECT_EQ(PB.LOC[k + 1] - PB.LOC[k], sizes[k]) << "region " << k;
  }
  EXPECT_EQ(PB.LOC[27] - PB.LOC[26], 2);
  EXPECT_EQ(PB.LOC[28] - PB.LOC[27], 2);
  EXPECT_EQ(PB.NREQ, 3388);
}

TEST(WorkAreaLayout, GeneralizedModelAddsTwoSquaresAndSixN) {
  setProblem(kThreeMatrices);
  computePointers();
  const int without = PB.NREQ;
  setProblem(kThreeMatricesGeneralized);
  computePointers();
  EXPECT_EQ(PB.NREQ, without + 2 * 100 + 6 * 10);
}

TEST(WorkAreaLayout, LinearIntervalFitReservesTwoWordsPerPartition) {
  setProblem(kRowConditionalInterval);
  computePointers();
  EXPECT_EQ(PB.LOC[27] - PB.LOC[26], 1);
  EXPECT_EQ(PB.LOC[28] - PB.LOC[27], 2 * 2 * 5);
  EXPECT_EQ(regionSize(23), 10);
}

TEST(WorkArea, RegionsAreZeroAndNeverShorterThanTheirSize) {
  setProblem(kManyMatricesSixDimensions);
  computePointers();
  WorkArea a;
  a.allocate();
  EXPECT_GE(a.WORK.size(), static_cast<size_t>(36 * 100));  // initial weights: MDIM^2 per matrix
  EXPECT_GE(a.DISP.size(), static_cast<size_t>(regionSize(0)));
  EXPECT_GE(a.NOBSP.size(), 1u);
  for (float v : a.DIST) EXPECT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace korvex
