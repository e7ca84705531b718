#include "input/bound_estimates.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "tests/support/bound_reference.h"

namespace korvex {
namespace {

// An N x N matrix (leading dimension ld >= N) whose lower triangle holds
// values in [low, high), a share `missing` of them at or below the cutoff,
// and whose upper triangle flags the same cells (cut - 1) and holds the
// value elsewhere, as the completion leaves it before the estimates.
std::vector<float> flaggedMatrix(int N, int ld, unsigned seed, float low, float high, double missing, float cut) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> value(low, high);
  std::bernoulli_distribution drop(missing);
  std::vector<float> x(static_cast<size_t>(ld) * N, 7.0f);
  for (int j = 0; j < N; ++j) {
    for (int i = j + 1; i < N; ++i) {
      const bool gone = drop(gen);
      const float v = gone ? cut - value(gen) * 0.01f - 1.0f : value(gen);
      x[static_cast<size_t>(j) * ld + i] = v;
      x[static_cast<size_t>(i) * ld + j] = gone ? cut - 1.0f : v;
    }
  }
  return x;
}

struct Case {
  int N, ld;
  unsigned seed;
  float low, high;
  double cut, missing;
};

// Sizes from the smallest to beyond the caches, spare rows of storage,
// negative cutoffs and data, coarse values (many equal terms, values equal
// to the cutoff), cutoffs no float represents, all missing and none missing: the contiguous walk writes exactly the
// bits of the walk along the rows.
TEST(BoundEstimates, ContiguousWalkMatchesWalkAlongRowsBitForBit) {
  const Case cases[] = {
      {2, 2, 1, 0.0f, 1.0f, 0.0, 0.5},         {3, 3, 2, 0.0f, 5.0f, 0.0, 0.4},     {5, 8, 3, 1.0f, 2.0f, 0.0, 0.3},
      {17, 17, 4, 0.0f, 10.0f, 0.0, 0.1},      {40, 41, 5, -5.0f, 5.0f, -6.0, 0.2}, {64, 64, 6, 0.0f, 1.0e6f, 0.0, 0.5},
      {101, 101, 7, 0.0f, 3.0f, 0.0, 0.9},     {90, 90, 8, 0.0f, 4.0f, 0.0, 0.0},   {30, 30, 9, 0.0f, 4.0f, 0.0, 1.0},
      {300, 301, 10, 0.0f, 100.0f, 0.0, 0.05}, {60, 60, 11, 0.0f, 3.0f, 0.25, 0.2}, {50, 50, 12, 0.0f, 1.0f, 0.3, 0.2},
      {50, 50, 13, -1.0f, 1.0f, -0.1, 0.1},
  };
  for (const Case& c : cases) {
    std::vector<float> ours = flaggedMatrix(c.N, c.ld, c.seed, c.low, c.high, c.missing, static_cast<float>(c.cut));
    if (c.high - c.low <= 5.0f)
      for (float& v : ours) v = static_cast<float>(static_cast<int>(v * 4.0f)) / 4.0f;  // ties
    std::vector<float> reference = ours;
    estimateFromBounds(Mat<float>(ours.data(), c.ld, c.N), c.N, c.cut);
    test::estimateFromBoundsAlongRows(Mat<float>(reference.data(), c.ld, c.N), c.N, c.cut);
    ASSERT_EQ(0, std::memcmp(ours.data(), reference.data(), ours.size() * sizeof(float)))
        << "N = " << c.N << ", seed " << c.seed;
  }
}

// Closed form: the missing cell (3, 1) of points 0, 1, 3 on a line is bounded
// by point 2 alone: |1 - 2| <= d <= 1 + 2, midpoint 2; (2, 1) and (3, 2) stay.
TEST(BoundEstimates, SingleBoundingPointGivesTheMidpointOfItsBounds) {
  const float cut = 0.0f;
  std::vector<float> x = {0, 1, -1, 1, 0, 2, -1, 2, 0};  // column-major, (3,1) missing and flagged
  estimateFromBounds(Mat<float>(x.data(), 3, 3), 3, static_cast<double>(cut));
  EXPECT_EQ(x[2 * 3 + 0], 2.0f);
  EXPECT_EQ(x[1 * 3 + 0], 1.0f);
  EXPECT_EQ(x[2 * 3 + 1], 2.0f);
}

// A flagged cell that no point bounds keeps its flag.
TEST(BoundEstimates, UnboundedCellKeepsItsFlag) {
  std::vector<float> x = {0, -1, -1, -1, 0, -1, -1, -1, 0};
  estimateFromBounds(Mat<float>(x.data(), 3, 3), 3, 0.0);
  EXPECT_EQ(x[1 * 3 + 0], -1.0f);
  EXPECT_EQ(x[2 * 3 + 0], -1.0f);
}

}  // namespace
}  // namespace korvex
