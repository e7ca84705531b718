/*
 * Checks that NORMW rescales a weight matrix, stored by columns, in place so that squared row
 * lengths meet their RSQ targets. The last argument picks the rule: with 0 each row gets its own
 * target from rho, with 1 a single factor applies to the whole matrix. The tests work on small
 * matrices whose results can be followed by hand.
 */
#include "model/NORMW.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korvex {
namespace {

TEST(NORMW, PerRowScalesEachRowToItsOwnRsq) {
  std::vector<float> M = {3, 4};  // one row, two dimensions
  const float rho[] = {0.25f};
  // Row (3,4) has squared length 25 and target 0.25, so the factor is sqrt(0.25 / 25) = 0.1. The
  // RHO of 0.9 must have no effect with flag 0.
  NORMW(M.data(), 1, 2, 0.9f, rho, 0);
  EXPECT_FLOAT_EQ(M[0], 0.3f);
  EXPECT_FLOAT_EQ(M[1], 0.4f);
}

TEST(NORMW, WholeMatrixScalesToMeanRsqPerRow) {
  std::vector<float> M = {3, 0, 4, 0};  // rows (3,4) and (0,0), column-major
  // The target for the total sum of squares is rows times RHO, 2 * 0.5 = 1, against 25 before, so
  // the factor is 0.2. The zero row still counts as a row.
  NORMW(M.data(), 2, 2, 0.5f, nullptr, 1);
  EXPECT_FLOAT_EQ(M[0], 0.6f);
  EXPECT_FLOAT_EQ(M[2], 0.8f);
  EXPECT_EQ(M[1], 0.0f);
  EXPECT_EQ(M[3], 0.0f);
}

TEST(NORMW, PerRowTreatsEveryRowSeparately) {
  std::vector<float> M = {3, 1, 2, 4, 1, 0};  // rows (3,4), (1,1), (2,0)
  const float rho[] = {1.0f, 0.5f, 0.81f};
  NORMW(M.data(), 3, 2, 0.0f, rho, 0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(M[i] * M[i] + M[i + 3] * M[i + 3], rho[i], 1e-6) << "row " << i + 1;
  EXPECT_FLOAT_EQ(M[0] / M[3], 0.75f);  // directions kept
  EXPECT_FLOAT_EQ(M[2], 0.9f);
}

struct Degenerate {
  const char* name;
  std::vector<float> M;
  std::vector<float> rho;
  float RHO;
  int flag;
  std::vector<float> expected;
};

// Zero weights have no length to rescale and stay zero; a negative RSQ
// target is taken as 0, so the weights become zero; never NaN or infinity.
TEST(NORMW, DegenerateTargetsAndZeroWeightsGiveDefinedResults) {
  const std::vector<Degenerate> cases = {
      {"zero row per row", {0, 3, 0, 4}, {0.5f, 0.25f}, 0.0f, 0, {0, 0.3f, 0, 0.4f}},
      {"zero matrix as a whole", {0, 0, 0, 0}, {}, 0.5f, 1, {0, 0, 0, 0}},
      {"negative row target", {3, 3, 4, 4}, {-0.01f, 0.25f}, 0.0f, 0, {0, 0.3f, 0, 0.4f}},
      {"negative overall target", {3, 1, 4, 1}, {}, -0.2f, 1, {0, 0, 0, 0}},
      {"NaN row target", {3, 4}, {std::nanf("")}, 0.0f, 0, {0, 0}},
  };
  for (const auto& c : cases) {
    std::vector<float> M = c.M;
    NORMW(M.data(), static_cast<int>(M.size()) / 2, 2, c.RHO, c.rho.empty() ? nullptr : c.rho.data(), c.flag);
    for (size_t k = 0; k < M.size(); ++k) {
      EXPECT_TRUE(std::isfinite(M[k])) << c.name;
      EXPECT_FLOAT_EQ(M[k], c.expected[k]) << c.name << " element " << k;
    }
  }
}

}  // namespace
}  // namespace korvex
