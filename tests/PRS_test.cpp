#include "scaling/PRS.h"

#include <gtest/gtest.h>

#include "tests/support/vector_view.h"

#include <vector>

namespace korvex {
namespace {

TEST(PRS, ATieBlockIsReorderedByAscendingDistance) {
  // Sorted positions 2 ... 4 form a block; its cells 1, 2, 3 have distances 5, 1, 3.
  std::vector<int> P = {4, 1, 2, 3, 5};
  std::vector<float> D = {5, 1, 3, 0.5f, 9};
  std::vector<int> TIEBLK = {2, 3};
  std::vector<int> TIEEND = {3};
  std::vector<float> keys(3);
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

}  // namespace
}  // namespace korvex
