#include "kernels/SHEL9.h"

#include "core/run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <utility>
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

// The Shell walk of halving increments written out: the reference for the
// order that ties leave in.
Sorted shellReference(std::vector<float> x, std::vector<int> y) {
  const int n = static_cast<int>(x.size());
  for (int m = n / 2; m > 0; m /= 2)
    for (int j = 0; j < n - m; ++j)
      for (int i = j; i >= 0 && x[i + m] < x[i]; i -= m) {
        std::swap(x[i], x[i + m]);
        std::swap(y[i], y[i + m]);
      }
  return {x, y};
}

// Large inputs: all distinct keys, and the same with one tie (equal values,
// or +0 against -0, which compare equal), with a NaN, and many ties; the
// keys and companions leave in the order of the Shell walk in every case.
TEST(SHEL9, LargeInputsLeaveTiesInTheOrderOfTheShellWalk) {
  std::mt19937 gen(5);
  for (int n : {64, 65, 1000, 20000}) {
    for (int kind = 0; kind < 5; ++kind) {
      std::vector<float> x(n);
      std::vector<int> y(n);
      for (int i = 0; i < n; ++i) {
        x[i] = static_cast<float>(i) - static_cast<float>(n / 2);
        y[i] = i;
      }
      std::shuffle(x.begin(), x.end(), gen);
      if (kind == 1) x[n - 1] = x[3];
      if (kind == 2) *std::find(x.begin(), x.end(), 1.0f) = -0.0f;  // beside the key +0
      if (kind == 3) x[n / 2] = std::numeric_limits<float>::quiet_NaN();
      if (kind == 4)
        for (float& v : x) v = std::floor(v / 7.0f);
      const Sorted s = sort(x, y), ref = shellReference(x, y);
      for (int i = 0; i < n; ++i) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(s.x[i]), std::bit_cast<std::uint32_t>(ref.x[i]))
            << n << " " << kind << " " << i;
        ASSERT_EQ(s.y[i], ref.y[i]) << n << " " << kind << " " << i;
      }
    }
  }
}

// Data of a problem as floats have them: half a million continuous values
// with a few hundred equal pairs (float rounding), and rating-scale data
// where nearly every key is tied. The chains of each increment walked in
// threads (every chain group a piece of its own) leave the order of the
// walk; sizes on both sides of a power of two change which increments split
// evenly.
TEST(SHEL9, ChainsWalkedInThreadsLeaveTheOrderOfTheShellWalk) {
  std::mt19937 gen(11);
  std::normal_distribution<float> normal;
  for (const int n : {131072, 131073, 499500}) {
    for (const bool ratings : {false, true}) {
      std::vector<float> x(static_cast<size_t>(n));
      std::vector<int> y(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        const float v = std::fabs(normal(gen)) * 2.0f;
        x[static_cast<size_t>(i)] = ratings ? std::floor(v * 3.0f) : v;
        y[static_cast<size_t>(i)] = i;
      }
      const Sorted ref = shellReference(x, y);
      for (const int threads : {1, 3, 8}) {
        korvex::Run run;
        run.settings.threads = threads;
        run.settings.threadsAtAnySize = true;
        Sorted s{x, y};
        SHEL9(s.x.data(), s.y.data(), n, run);
        ASSERT_EQ(s.y, ref.y) << n << (ratings ? " ratings, " : " continuous, ") << threads << " threads";
        ASSERT_EQ(s.x, ref.x);
      }
    }
  }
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
