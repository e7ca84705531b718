#include "scaling/SES.h"

#include <gtest/gtest.h>

#include "tests/support/vector_view.h"

#include <vector>

#include "scaling/TRS.h"

namespace korvex {
namespace {

TEST(SES, ATieBlockOfThreeCellsGetsTheMeanDistance) {
  // One partition of 4 observed cells in data order 3, 1, 4, 2; the first
  // three sorted positions are tied.
  std::vector<int> P = {3, 1, 4, 2};
  std::vector<float> V = {2, 9, 1, 6};  // distances: cell 3 = 1, cell 1 = 2, cell 4 = 6
  std::vector<int> TIEBLK = {1, 3};
  std::vector<int> TIEEND = {3};
  SES(test::viewOf(P), test::viewOf(TIEBLK), test::viewOf(V), 4, test::viewOf(TIEEND), 1);
  EXPECT_EQ(V, (std::vector<float>{3, 9, 3, 3}));
  std::vector<float> H(4);
  TRS(test::viewOf(V), test::viewOf(H), test::viewOf(P), 4);
  EXPECT_EQ(H, (std::vector<float>{3, 9, 3, 3}));  // tied data keep tied disparities
}

TEST(SES, BlocksOfLaterPartitionsAndBlocksAmongTheMissingCells) {
  // Partition 2 owns TIEBLK positions 3 ... 6: a block (1,2) and the block of
  // its missing cells (3,2), which must stay untouched.
  std::vector<int> P = {2, 1, 3, 4};
  std::vector<float> V = {1, 5, 7, 8};
  std::vector<int> TIEBLK = {1, 2, 1, 2, 3, 2};
  std::vector<int> TIEEND = {3, 7};
  SES(test::viewOf(P), test::viewOf(TIEBLK), test::viewOf(V), 2, test::viewOf(TIEEND), 2);
  EXPECT_EQ(V, (std::vector<float>{3, 3, 7, 8}));
  // A partition whose only block is the run of missing cells changes nothing.
  std::vector<float> W = {1, 5, 7, 8};
  std::vector<int> onlyMissing = {3, 2};
  std::vector<int> end1 = {3};
  SES(test::viewOf(P), test::viewOf(onlyMissing), test::viewOf(W), 2, test::viewOf(end1), 1);
  EXPECT_EQ(W, (std::vector<float>{1, 5, 7, 8}));
  // No block at all (TIEEND(p) = TIEEND(p-1)).
  std::vector<int> end2 = {3, 3};
  SES(test::viewOf(P), test::viewOf(TIEBLK), test::viewOf(W), 4, test::viewOf(end2), 2);
  EXPECT_EQ(W, (std::vector<float>{1, 5, 7, 8}));
}

}  // namespace
}  // namespace korvex
