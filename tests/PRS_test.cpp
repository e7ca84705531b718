#include "scaling/PRS.h"

#include <gtest/gtest.h>

#include "core/run.h"
#include "tests/support/vector_view.h"

#include <algorithm>
#include <random>
#include <vector>

namespace korvex {
namespace {

TEST(PRS, ATieBlockIsReorderedByAscendingDistance) {
  // Sorted positions 2 ... 4 form a block; its cells 1, 2, 3 have distances 5, 1, 3.
  std::vector<int> P = {4, 1, 2, 3, 5};
  std::vector<float> D = {5, 1, 3, 0.5f, 9};
  std::vector<int> TIEBLK = {2, 3};
  std::vector<int> TIEEND = {3};
  std::vector<float> keys(5);
  PRS(test::viewOf(P), test::viewOf(TIEBLK), test::viewOf(D), 5, test::viewOf(keys), test::viewOf(TIEEND), 1);
  EXPECT_EQ(P, (std::vector<int>{4, 2, 3, 1, 5}));  // block cells now with distances 1, 3, 5
  // The next call starts from the order left behind and keeps it.
  PRS(test::viewOf(P), test::viewOf(TIEBLK), test::viewOf(D), 5, test::viewOf(keys), test::viewOf(TIEEND), 1);
  EXPECT_EQ(P, (std::vector<int>{4, 2, 3, 1, 5}));
}

TEST(PRS, BlocksAmongTheMissingCellsAndOtherPartitionsAreNotTouched) {
  // Partition 2: blocks at TIEBLK positions 3 ... 6; the second (positions
  // 3, 4 of 4, nobs = 2) is the run of missing cells.
  std::vector<int> P = {2, 1, 4, 3};
  std::vector<float> D = {1, 2, 8, 7};
  std::vector<int> TIEBLK = {1, 2, 1, 2, 3, 2};
  std::vector<int> TIEEND = {3, 7};
  std::vector<float> keys(4);
  PRS(test::viewOf(P), test::viewOf(TIEBLK), test::viewOf(D), 2, test::viewOf(keys), test::viewOf(TIEEND), 2);
  EXPECT_EQ(P, (std::vector<int>{1, 2, 4, 3}));
  std::vector<int> Q = {1, 2, 4, 3};
  std::vector<int> onlyMissing = {3, 2};
  std::vector<int> end1 = {3};
  PRS(test::viewOf(Q), test::viewOf(onlyMissing), test::viewOf(D), 2, test::viewOf(keys), test::viewOf(end1), 1);
  EXPECT_EQ(Q, (std::vector<int>{1, 2, 4, 3}));
}

// Blocks of every length from 1 to a few thousand cells, with equal
// distances inside some of them, sorted in threads (each block a piece):
// the order left is the one of the blocks sorted one after another, and a
// second pass from it keeps it the same way.
TEST(PRS, BlocksSortedInThreadsLeaveTheSameOrder) {
  std::mt19937 gen(3);
  std::vector<int> TIEBLK;
  int nobs = 0;
  for (int len = 1; nobs < 60000; len = len * 3 % 4099 + 1) {
    TIEBLK.push_back(nobs + 1);
    TIEBLK.push_back(len);
    nobs += len;
  }
  const std::vector<int> TIEEND = {static_cast<int>(TIEBLK.size()) + 1};
  std::vector<float> D(static_cast<size_t>(nobs));
  std::uniform_int_distribution<int> level(0, 500);
  for (float& d : D) d = static_cast<float>(level(gen)) * 0.25f;
  std::vector<int> start(static_cast<size_t>(nobs));
  for (int i = 0; i < nobs; ++i) start[static_cast<size_t>(i)] = i + 1;
  std::shuffle(start.begin(), start.end(), gen);
  std::vector<int> serial = start;
  std::vector<float> keys(static_cast<size_t>(nobs));
  PRS(test::viewOf(serial), test::viewOf(TIEBLK), test::viewOf(D), nobs, test::viewOf(keys), test::viewOf(TIEEND), 1);
  ASSERT_NE(serial, start);
  for (const int threads : {3, 8}) {
    korvex::Run run;
    run.settings.threads = threads;
    run.settings.threadsAtAnySize = true;
    std::vector<int> P = start;
    PRS(test::viewOf(P), test::viewOf(TIEBLK), test::viewOf(D), nobs, test::viewOf(keys), test::viewOf(TIEEND), 1, run);
    EXPECT_EQ(P, serial) << threads << " threads";
  }
}

}  // namespace
}  // namespace korvex
