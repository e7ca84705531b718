#include "model/targets.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvex {
namespace {

// Symmetric data, N = 3, SSTRESS 0.5: f = 1/(1 - 0.25) = 4/3. The
// disparities of the cells (2,1), (3,1), (3,2) are multiples of 3/4, so the
// targets are whole numbers, each in both mirror cells; the diagonal is 0.
TEST(Targets, SymmetricCellsFillBothMirrorCells) {
  const std::vector<float> disp = {0.75f, 1.5f, 2.25f, 3.0f, 3.75f, 4.5f};
  std::vector<float> t(18, -1.0f);
  buildTargets(disp.data(), t.data(), 3, 2, 1, 0.5f);
  const std::vector<float> expected = {0, 1, 2, 1, 0, 3, 2, 3, 0,   // matrix 1, row by row
                                       0, 4, 5, 4, 0, 6, 5, 6, 0};  // matrix 2
  EXPECT_EQ(t, expected);
}

// Full matrices, SSTRESS 0.25: f = 16/15 scales disparities k * 15/16 to k.
TEST(Targets, FullMatricesAreScaledInCellOrder) {
  std::vector<float> disp(8);
  for (int k = 0; k < 8; ++k) disp[k] = 0.9375f * static_cast<float>(k);
  std::vector<float> t(8);
  buildTargets(disp.data(), t.data(), 2, 2, 2, 0.25f);
  EXPECT_EQ(t, (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// The factor is meaningless from SSTRESS 1 on (infinite at 1, negative
// beyond): the targets are then the disparities themselves.
TEST(Targets, SstressOfOneOrMoreUsesTheDisparitiesUnscaled) {
  EXPECT_EQ(targetFactor(0.0f), 1.0);
  EXPECT_DOUBLE_EQ(targetFactor(0.6f), 1.0 / (1.0 - static_cast<double>(0.6f) * static_cast<double>(0.6f)));
  for (float s : {1.0f, 1.5f, 1e30f}) {
    EXPECT_EQ(targetFactor(s), 1.0) << s;
    const std::vector<float> disp = {0.3f, 0.7f, 1.1f, 0.2f};
    std::vector<float> t(4);
    buildTargets(disp.data(), t.data(), 2, 1, 4, s);
    EXPECT_EQ(t, disp);
  }
}

}  // namespace
}  // namespace korvex
