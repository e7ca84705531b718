#include "core/work_area.h"

#include <gtest/gtest.h>

namespace korvex {
namespace {

void setProblem(int N, int NS, int NSIM, int NDTYP, int NWC, int NDIM, int NDMX, int IGEN, int NDEG = 1) {
  ParameterBlock p;
  p.N = N;
  p.NS = NS;
  p.NSIM = NSIM;
  p.NDTYP = NDTYP;
  p.NWC = NWC;
  p.NDEG = NDEG;
  p.NSQ = N * N;
  p.NSQS = N * N * NS;
  p.NCELL = NSIM > 1 ? N * N : N * (N - 1) / 2;
  p.NTOT = p.NCELL * NS;
  p.MDIM = NDIM;
  p.MDIM1 = NDIM + 1;
  p.MDIM2 = NDIM * NDIM;
  p.NDMX = NDMX;
  p.IGEN = IGEN;
  PB = p;
}

TEST(WorkAreaLayout, ReferenceProblemNeeds3388Words) {
  // 10 symmetric ordinal stimuli, one matrix-conditional matrix, 2 dimensions.
  setProblem(10, 1, 0, 3, 1, 2, 45, 0);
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
  setProblem(10, 3, 0, 3, 1, 2, 135, 0);
  computePointers();
  const int without = PB.NREQ;
  setProblem(10, 3, 0, 3, 1, 2, 135, 1);
  computePointers();
  EXPECT_EQ(PB.NREQ, without + 2 * 100 + 6 * 10);
}

TEST(WorkAreaLayout, LinearIntervalFitReservesTwoWordsPerPartition) {
  setProblem(5, 2, 2, 2, 2, 2, 0, 0);
  computePointers();
  EXPECT_EQ(PB.LOC[27] - PB.LOC[26], 1);
  EXPECT_EQ(PB.LOC[28] - PB.LOC[27], 2 * 2 * 5);
  EXPECT_EQ(regionSize(23), 10);
}

TEST(WorkArea, RegionsAreZeroAndNeverShorterThanTheirSize) {
  setProblem(8, 100, 0, 1, 1, 6, 0, 0);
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
