#include "scaling/CATSES.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korvex {
namespace {

// Category 1 holds 1, 2 and 3, so its mean is 2.
TEST(CATSES, EveryCellGetsTheMeanDistanceOfItsCategory) {
  std::vector<float> D = {1, 7, 2, 3};
  std::vector<int> P = {1, 2, 1, 1};
  std::vector<float> H(4, -1), S(2, -1);
  CATSES(D.data(), H.data(), P.data(), 4, S.data(), 2);
  EXPECT_EQ(H, (std::vector<float>{2, 7, 2, 2}));
  EXPECT_EQ(S, (std::vector<float>{2, 7}));
}

// An empty category would otherwise divide zero by zero.
TEST(CATSES, ACategoryThatDoesNotOccurGetsMeanZero) {
  std::vector<float> D = {4, 6, 5};
  std::vector<int> P = {1, 1, 3};  // code 2 is absent
  std::vector<float> H(3, -1), S(3, -1);
  CATSES(D.data(), H.data(), P.data(), 3, S.data(), 3);
  EXPECT_EQ(S, (std::vector<float>{5, 0, 5}));
  EXPECT_EQ(H, (std::vector<float>{5, 5, 5}));
  for (float s : S) EXPECT_TRUE(std::isfinite(s));
}

}  // namespace
}  // namespace korvex
