#include "iterate/SES.h"

#include <gtest/gtest.h>

#include <vector>

#include "iterate/TRS.h"

namespace korvex {
namespace {

TEST(SES, ATieBlockOfThreeCellsGetsTheMeanDistance) {
  // One partition of 4 observed cells in data order 3, 1, 4, 2; the first
  // three sorted positions are tied.
  std::vector<int> P = {3, 1, 4, 2};
  std::vector<float> V = {2, 9, 1, 6};  // distances: cell 3 = 1, cell 1 = 2, cell 4 = 6
  std::vector<int> TIEBLK = {1, 3};
  std::vector<int> TIEEND = {3};
  SES(P.data(), TIEBLK.data(), V.data(), 4, TIEEND.data(), 1);
  EXPECT_EQ(V, (std::vector<float>{3, 9, 3, 3}));
  std::vector<float> H(4);
  TRS(V.data(), H.data(), P.data(), 4);
  EXPECT_EQ(H, (std::vector<float>{3, 9, 3, 3}));  // tied data keep tied disparities
}

TEST(SES, BlocksOfLaterPartitionsAndBlocksAmongTheMissingCells) {
  // Partition 2 owns TIEBLK positions 3 ... 6: a block (1,2) and the block of
  // its missing cells (3,2), which must stay untouched.
  std::vector<int> P = {2, 1, 3, 4};
  std::vector<float> V = {1, 5, 7, 8};
  std::vector<int> TIEBLK = {1, 2, 1, 2, 3, 2};
  std::vector<int> TIEEND = {3, 7};
  SES(P.data(), TIEBLK.data(), V.data(), 2, TIEEND.data(), 2);
  EXPECT_EQ(V, (std::vector<float>{3, 3, 7, 8}));
  // A partition whose only block is the run of missing cells changes nothing.
  std::vector<float> W = {1, 5, 7, 8};
  std::vector<int> onlyMissing = {3, 2};
  std::vector<int> end1 = {3};
  SES(P.data(), onlyMissing.data(), W.data(), 2, end1.data(), 1);
  EXPECT_EQ(W, (std::vector<float>{1, 5, 7, 8}));
  // No block at all (TIEEND(p) = TIEEND(p-1)).
  std::vector<int> end2 = {3, 3};
  SES(P.data(), TIEBLK.data(), W.data(), 4, end2.data(), 2);
  EXPECT_EQ(W, (std::vector<float>{1, 5, 7, 8}));
}

}  // namespace
}  // namespace korvex
