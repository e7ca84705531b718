#include "iterate/targets.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvex {
namespace {

// Symmetric data, N = 3: the cells (2,1), (3,1), (3,2) go to both mirror
// positions, scaled by f = 1/(1 - S^2); the diagonal is 0.
TEST(Targets, SymmetricCellsFillBothMirrorCells) {
  const std::vector<float> disp = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
  std::vector<float> t(18, -1.0f);
  buildTargets(disp.data(), t.data(), 3, 2, 1, 0.5f);
  const float f = static_cast<float>(1.0 / 0.75);
  const std::vector<float> m1 = {0, 1, 2, 1, 0, 3, 2, 3, 0};  // row by row: (i-1)*N + j
  for (int m = 0; m < 2; ++m)
    for (int k = 0; k < 9; ++k) {
      const double h = m1[k] == 0.0f ? 0.0 : static_cast<double>(m1[k]) + 3 * m;
      EXPECT_EQ(t[9 * m + k], static_cast<float>(h / 0.75)) << m << "," << k;
    }
  EXPECT_FLOAT_EQ(t[1], f);
}

TEST(Targets, FullMatricesAreScaledInCellOrder) {
  std::vector<float> disp(8);
  for (int k = 0; k < 8; ++k) disp[k] = 0.5f * static_cast<float>(k);
  std::vector<float> t(8);
  buildTargets(disp.data(), t.data(), 2, 2, 2, 0.25f);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(t[k], static_cast<float>(static_cast<double>(disp[k]) / (1.0 - 0.0625)));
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
