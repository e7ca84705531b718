#include "kernels/SHEL9.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace korvex {
namespace {

struct Sorted {
  std::vector<float> x;
  std::vector<int> y;
};

Sorted sort(std::vector<float> x, std::vector<int> y) {
  SHEL9(x.data(), y.data(), static_cast<int>(x.size()));
  return {x, y};
}

TEST(SHEL9, SmallCasesOfTheContract) {
  struct Case {
    std::vector<float> x;
    std::vector<int> y;
    std::vector<float> xs;
    std::vector<int> ys;
  };
  const int a = 'a', b = 'b', c = 'c';
  const Case cases[] = {
      {{}, {}, {}, {}},
      {{5}, {a}, {5}, {a}},
      {{2, 1}, {a, b}, {1, 2}, {b, a}},
      {{1, 2}, {a, b}, {1, 2}, {a, b}},
      {{1, 1}, {a, b}, {1, 1}, {a, b}},  // equal keys are never exchanged directly
      {{3, 1, 2}, {a, b, c}, {1, 2, 3}, {b, c, a}},
  };
  for (const Case& k : cases) {
    const Sorted s = sort(k.x, k.y);
    EXPECT_EQ(s.x, k.xs);
    EXPECT_EQ(s.y, k.ys);
  }
}

TEST(SHEL9, CountZeroTouchesNothing) {
  float x = 3.0f;
  int y = 9;
  SHEL9(&x, &y, 0);
  EXPECT_EQ(x, 3.0f);
  EXPECT_EQ(y, 9);
}

// The tie order is part of the behaviour: with n = 4 the first pass
// (m = 2) compares positions 1-3 and 2-4, so the key 2 at position 3 passes
// the equal key at position 2, and the two 2s leave in reversed order.
TEST(SHEL9, IsNotStableAcrossTheIncrement) {
  const Sorted s = sort({3, 2, 2, 1}, {1, 2, 3, 4});
  EXPECT_EQ(s.x, (std::vector<float>{1, 2, 2, 3}));
  EXPECT_EQ(s.y, (std::vector<int>{4, 3, 2, 1}));
}

TEST(SHEL9, SortsRandomKeysAndCarriesTheCompanions) {
  std::mt19937 gen(17);
  for (int n : {3, 10, 57, 256, 1001}) {
    std::uniform_int_distribution<int> d(0, n / 3);  // many ties
    std::vector<float> x(n);
    std::vector<int> y(n);
    for (int i = 0; i < n; ++i) {
      x[i] = static_cast<float>(d(gen)) * 0.5f;
      y[i] = i;
    }
    const Sorted s = sort(x, y);
    EXPECT_TRUE(std::is_sorted(s.x.begin(), s.x.end()));
    std::vector<int> perm = s.y;
    std::sort(perm.begin(), perm.end());
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(perm[i], i);
      EXPECT_EQ(s.x[i], x[s.y[i]]) << "companion follows its key";
    }
  }
}

}  // namespace
}  // namespace korvex
