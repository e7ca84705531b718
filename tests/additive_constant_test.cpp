#include "input/additive_constant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "core/run.h"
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

// Data on which the bounds skip most blocks (from 128 stimuli on, where the
// bounded walk is taken; the small cases take the plain one): distances of points in the
// plane (rounded to a few values, so that many cells tie), with some cells
// "missing" and filled with one estimate, as the reader fills them with a
// mean, and a few gross errors; the bounded walk finds the minimum of the
// plain walk bit for bit.
struct Shape {
  const char* name;
  int N;
  float grain;     // values rounded to multiples of it (0: not rounded)
  double missing;  // share of cells set to the fill value
  double errors;   // share of cells multiplied by 20
  bool ranks;      // the values replaced by their ranks
};

std::vector<float> planeMatrix(const Shape& s, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> x(2 * static_cast<size_t>(s.N));
  for (double& v : x) v = unit(gen);
  const size_t N = static_cast<size_t>(s.N);
  std::vector<float> cells;
  for (size_t i = 1; i < N; ++i)
    for (size_t j = 0; j < i; ++j) {
      float d =
          static_cast<float>(std::hypot(x[2 * i] - x[2 * j], x[2 * i + 1] - x[2 * j + 1]) * (0.9 + 0.2 * unit(gen)));
      if (s.grain > 0.0f) d = s.grain * std::round(d / s.grain);
      if (unit(gen) < s.errors) d *= 20.0f;
      if (unit(gen) < s.missing) d = 0.5f;
      cells.push_back(d);
    }
  if (s.ranks) {
    std::vector<size_t> order(cells.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cells[a] < cells[b]; });
    for (size_t k = 0; k < order.size(); ++k) cells[order[k]] = static_cast<float>(k + 1);
  }
  std::vector<float> m(N * N, 0.0f);
  size_t k = 0;
  for (size_t i = 1; i < N; ++i)
    for (size_t j = 0; j < i; ++j) m[j * N + i] = m[i * N + j] = cells[k++];
  return m;
}

TEST(AdditiveConstant, BoundedWalkKeepsThePlainMinimum) {
  const Shape shapes[] = {
      {"plane", 197, 0.0f, 0.0, 0.0, false},         {"plane ranks", 130, 0.0f, 0.0, 0.0, true},
      {"ties", 213, 0.05f, 0.0, 0.0, false},         {"coarse ties", 164, 0.25f, 0.0, 0.0, false},
      {"missing", 190, 0.0f, 0.2, 0.0, false},       {"missing and ties", 151, 0.1f, 0.3, 0.0, false},
      {"gross errors", 177, 0.0f, 0.0, 0.02, false}, {"all missing", 140, 0.0f, 1.0, 0.0, false},
      {"small", 5, 0.0f, 0.0, 0.0, false},           {"eight blocks and one", 129, 0.0f, 0.1, 0.0, false},
  };
  for (const Shape& s : shapes) {
    for (const unsigned seed : {11u, 12u}) {
      const std::vector<float> x = planeMatrix(s, seed);
      const Mat<const float> X(x.data(), s.N, s.N);
      EXPECT_EQ(additiveConstant(X, s.N), test::additiveConstantByRows(X, s.N)) << s.name << " seed " << seed;
    }
  }
}

// The rows split among 2, 7 and 16 threads (every split, whatever its
// size), the plain and the bounded walks: the minimum of the walk along the
// rows, the same value.
TEST(AdditiveConstant, ThreadsKeepThePlainMinimum) {
  const Shape shapes[] = {
      {"plane", 197, 0.0f, 0.0, 0.0, false},     {"coarse ties", 164, 0.25f, 0.0, 0.0, false},
      {"missing", 190, 0.0f, 0.2, 0.0, false},   {"gross errors", 177, 0.0f, 0.0, 0.02, false},
      {"plain walk", 100, 0.0f, 0.0, 0.0, false}, {"three", 3, 0.0f, 0.0, 0.0, false},
  };
  for (const int threads : {2, 7, 16}) {
    korvex::Run run;
    run.settings.threads = threads;
    run.settings.threadsAtAnySize = true;
    for (const Shape& s : shapes) {
      const std::vector<float> x = planeMatrix(s, 21u);
      const Mat<const float> X(x.data(), s.N, s.N);
      const float rows = test::additiveConstantByRows(X, s.N);
      const float split = additiveConstant(X, s.N, &run);
      EXPECT_EQ(split, rows) << s.name << ", " << threads << " threads";
      EXPECT_EQ((1.0f - split) * (1.0f - split), (1.0f - rows) * (1.0f - rows));
    }
  }
}

}  // namespace
}  // namespace korvex
