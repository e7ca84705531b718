#include "input/additive_constant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/support/additive_reference.h"

namespace korvex {
namespace {

// A symmetric N x N matrix with a zero diagonal.
std::vector<float> symmetricMatrix(int N, unsigned seed, float scale) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> value(0.0f, scale);
  std::vector<float> x(static_cast<size_t>(N) * N, 0.0f);
  for (int i = 1; i < N; ++i)
    for (int j = 0; j < i; ++j) x[static_cast<size_t>(j) * N + i] = x[static_cast<size_t>(i) * N + j] = value(gen);
  return x;
}

TEST(AdditiveConstant, TriangleViolationGivesItsDefect) {
  // 1, 2, 4 in the cells (2,1), (3,1), (3,2): 1 + 2 - 4 = -1.
  const std::vector<float> x = {0, 1, 2, 1, 0, 4, 2, 4, 0};
  EXPECT_EQ(additiveConstant(Mat<const float>(x.data(), 3, 3), 3), -1.0f);
}

TEST(AdditiveConstant, MetricDataGiveTheirSmallestValue) {
  // Distances of points on a line are metric: the constant is the smallest.
  const int N = 5;
  std::vector<float> x(N * N);
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) x[static_cast<size_t>(j) * N + i] = std::fabs(static_cast<float>(i * i - j * j));
  EXPECT_EQ(additiveConstant(Mat<const float>(x.data(), N, N), N), 0.0f);
}

// Every size around the vector lanes, and larger ones: the contiguous walk
// finds exactly the minimum of the walk along the rows.
TEST(AdditiveConstant, SameBitsAsTheWalkAlongTheRows) {
  for (const int N : {2, 3, 4, 15, 16, 17, 18, 31, 33, 47, 64, 100, 129}) {
    for (const unsigned seed : {1u, 2u, 3u}) {
      for (const float scale : {1.0f, 1.0E6f, 3.3E-4f}) {
        const std::vector<float> x = symmetricMatrix(N, seed * 977u + static_cast<unsigned>(N), scale);
        const Mat<const float> X(x.data(), N, N);
        const float fast = additiveConstant(X, N);
        const float rows = test::additiveConstantByRows(X, N);
        EXPECT_EQ(fast, rows) << "N " << N << " seed " << seed << " scale " << scale;
        EXPECT_EQ((1.0f - fast) * (1.0f - fast), (1.0f - rows) * (1.0f - rows));
      }
    }
  }
}

}  // namespace
}  // namespace korvex
