#include "scaling/TRS.h"

#include <gtest/gtest.h>

#include "core/run.h"
#include "tests/support/vector_view.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace korvex {
namespace {

// Runs TRS on values listed in sorted order, stored in cell order under the
// permutation P; returns the disparities listed in sorted order.
std::vector<float> regressSorted(const std::vector<float>& sorted, const std::vector<int>& P,
                                 std::vector<float>* Vout = nullptr) {
  const int n = static_cast<int>(sorted.size());
  std::vector<float> V(n), H(n, -1.0f);
  for (int q = 0; q < n; ++q) V[P[q] - 1] = sorted[q];
  TRS(test::viewOf(V), test::viewOf(H), test::viewOf(P), n);
  std::vector<float> out(n);
  for (int q = 0; q < n; ++q) out[q] = H[P[q] - 1];
  if (Vout) *Vout = V;
  return out;
}

std::vector<int> identity(int n) {
  std::vector<int> P(n);
  std::iota(P.begin(), P.end(), 1);
  return P;
}

// Least-squares non-decreasing fit by its min-max characterization:
// fit(i) = max over j <= i of min over k >= i of mean(y(j..k)).
std::vector<double> isotonicReference(const std::vector<float>& y) {
  const int n = static_cast<int>(y.size());
  std::vector<double> fit(n);
  for (int i = 0; i < n; ++i) {
    double best = -1e300;
    for (int j = 0; j <= i; ++j) {
      double lo = 1e300, sum = 0;
      for (int k = j; k < n; ++k) {
        sum += double(y[k]);
        if (k >= i) lo = std::min(lo, sum / (k - j + 1));
      }
      best = std::max(best, lo);
    }
    fit[i] = best;
  }
  return fit;
}

// The pooling walk of the regression, written out element by element: the
// outside reference for the single-precision sums of long pooled blocks.
std::vector<float> elementWalk(std::vector<float> h) {
  const int n = static_cast<int>(h.size());
  for (int i = 1; i < n; ++i) {
    if (!(h[i - 1] > h[i])) continue;
    float sum = h[i], count = 1.0f, mean = sum;
    int j = i;
    for (int l = 1; l <= i; ++l) {
      j = i - l;
      sum += h[j];
      count += 1.0f;
      mean = sum / count;
      if (j == 0 || h[j - 1] <= mean) break;
    }
    for (int q = j; q <= i; ++q) h[q] = mean;
  }
  return h;
}

// A long tied block absorbed by one smaller value: the pooled mean is the
// single-precision running sum of the walk's own order (new value first,
// then the block from its end), which differs from the block's sum taken
// at once in double precision.
TEST(TRS, LongTiedBlockAbsorbedInSinglePrecisionOrder) {
  struct Case {
    float tied;
    int copies;
    float violator;
    float pooled;
  };
  const std::vector<Case> cases = {
      {0x1.99999ap-4f, 1000, 0x1.99999ap-5f, 0x1.99643ap-4f},
      {0x1.266666p+1f, 3000, 0x1.266666p+0f, 0x1.2657eap+1f},
      {0x1.19999ap+0f, 1000, 0x1.19999ap-1f, 0x1.1974dep+0f},
      {0x1.666666p-1f, 3000, 0x1.666666p-2f, 0x1.665464p-1f},
  };
  for (const Case& c : cases) {
    std::vector<float> in(c.copies, c.tied);
    in.push_back(c.violator);
    const double blockwise = (double(c.tied) * c.copies + double(c.violator)) / (c.copies + 1);
    ASSERT_NE(static_cast<float>(blockwise), c.pooled) << "the case must tell the two sums apart";
    const std::vector<float> fit = regressSorted(in, identity(c.copies + 1));
    for (int q = 0; q <= c.copies; ++q) ASSERT_EQ(fit[q], c.pooled) << "copies " << c.copies << " q " << q;
  }
}

// Sorted-order values of one of seven kinds: few levels with many ties,
// steps near one unit in the last place, long rises with rare drops, a fall,
// a noisy rise (many short pooled blocks), short blocks whose means round
// onto their neighbours, and values of every scale.
std::vector<float> testSequence(int kind, int n, std::mt19937& rng) {
  std::vector<float> y(n);
  float level = 1.0f;
  for (int q = 0; q < n; ++q) {
    const std::uint32_t r = rng();
    switch (kind) {
      case 0:
        y[q] = static_cast<float>(r % 7);
        break;  // few levels, many ties
      case 1:
        y[q] = 1.0f + static_cast<float>(r % 1024) * 0x1p-24f;
        break;  // steps near one ulp
      case 2:
        y[q] = (r % 50 == 0) ? 0.5f * level : (level += 0x1p-20f);
        break;  // long rises, rare drops
      case 3:
        y[q] = static_cast<float>(n - q) * 0.37f + static_cast<float>(r % 3);
        break;  // decreasing
      case 5:
        y[q] = static_cast<float>(q) * 1.0E-3f + static_cast<float>(r % 1000) * 0.02f;
        break;  // a noisy rise: many short pooled blocks
      case 6:
        y[q] = 1.0f + static_cast<float>(r % 3) * 0x1p-23f - ((r >> 8) % 16 == 0 ? 0x1p-20f : 0.0f);
        break;  // short blocks whose means round onto their neighbours
      default:
        y[q] = std::ldexp(static_cast<float>(r % 4096 + 1), static_cast<int>(r % 40) - 20);
        break;
    }
  }
  return y;
}

// Bit for bit the element walk, on data that build long blocks of equal
// values, ties of half a unit in the last place, zeros and small values, and
// short blocks pooled by a noisy rise or rounded onto their neighbours.
TEST(TRS, SameBitsAsTheElementWalkOnLongAndTiedBlocks) {
  std::mt19937 rng(29);
  for (int trial = 0; trial < 420; ++trial) {
    const int n = 1 + static_cast<int>(rng() % (trial < 280 ? 300 : 5000));
    const std::vector<float> y = testSequence(trial % 7, n, rng);
    std::vector<int> P = identity(n);
    std::shuffle(P.begin(), P.end(), rng);
    const std::vector<float> fit = regressSorted(y, P);
    const std::vector<float> ref = elementWalk(y);
    for (int q = 0; q < n; ++q)
      ASSERT_EQ(std::bit_cast<std::uint32_t>(fit[q]), std::bit_cast<std::uint32_t>(ref[q]))
          << "trial " << trial << " q " << q << " fit " << fit[q] << " walk " << ref[q];
  }
}

// The walk in segments, in threads, against one walk: every kind of value
// above and distances with multiplicative noise (pooled blocks of every
// length), in short sequences cut into segments of a few values and in
// long ones whose segments pass the recorded steps, so that a segment is
// taken at once, from a step after its start, or walked again to its end.
TEST(TRS, SegmentsWalkedInThreadsGiveTheBitsOfOneWalk) {
  struct Case {
    int n, threads;
    bool anySize;
  };
  const std::vector<Case> cases = {{7, 3, true},       {40, 16, true},      {300, 7, true},    {5000, 8, true},
                                   {150000, 2, false}, {400000, 8, false}};
  std::mt19937 rng(41);
  for (const Case& c : cases) {
    for (int kind = 0; kind <= 7; ++kind) {
      std::vector<float> y = testSequence(kind, c.n, rng);
      if (kind == 7) {
        std::normal_distribution<float> noise(0.0f, 0.1f);
        for (int q = 0; q < c.n; ++q) y[q] = static_cast<float>(q + 1) / static_cast<float>(c.n) * std::exp(noise(rng));
      }
      std::vector<int> P = identity(c.n);
      std::shuffle(P.begin(), P.end(), rng);
      std::vector<float> V(c.n);
      for (int q = 0; q < c.n; ++q) V[P[q] - 1] = y[q];
      std::vector<float> Vone = V, Hone(c.n, -1.0f), Hthreads(c.n, -1.0f);
      TRS(test::viewOf(Vone), test::viewOf(Hone), test::viewOf(P), c.n);
      korvex::Run run;
      run.settings.threads = c.threads;
      run.settings.threadsAtAnySize = c.anySize;
      TRS(test::viewOf(V), test::viewOf(Hthreads), test::viewOf(P), c.n, run);
      const auto same = [](const std::vector<float>& a, const std::vector<float>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](float x, float z) {
          return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(z);
        });
      };
      EXPECT_TRUE(same(Hthreads, Hone)) << "n " << c.n << " threads " << c.threads << " kind " << kind;
      EXPECT_TRUE(same(V, Vone)) << "n " << c.n << " threads " << c.threads << " kind " << kind;
    }
  }
}

TEST(TRS, WorkedRegressions) {
  struct Case {
    std::vector<float> in, out;
  };
  const std::vector<Case> cases = {
      {{1, 3, 2}, {1, 2.5f, 2.5f}},
      {{3, 2, 1}, {2, 2, 2}},
      {{1, 4, 4, 2}, {1, 10.0f / 3, 10.0f / 3, 10.0f / 3}},
      {{1, 2, 2, 5}, {1, 2, 2, 5}},  // already non-decreasing, equal neighbours kept
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.in.size());
    std::vector<float> V;
    EXPECT_EQ(regressSorted(c.in, identity(n), &V), c.out);
    EXPECT_EQ(V, c.out);  // V holds the fitted values in sorted order
  }
}

TEST(TRS, ScattersThroughTheOrderAndLeavesMissingCellsAlone) {
  // Cells 1..5; sorted order of the observed cells is 4, 2, 5; cells 1 and 3 missing.
  std::vector<int> P = {4, 2, 5, 1, 3};
  std::vector<float> V = {9, 3, 9, 1, 2};  // cell values: sorted sequence (1, 3, 2)
  std::vector<float> H(5, -7.0f);
  TRS(test::viewOf(V), test::viewOf(H), test::viewOf(P), 3);
  EXPECT_EQ(H[3], 1.0f);
  EXPECT_EQ(H[1], 2.5f);
  EXPECT_EQ(H[4], 2.5f);
  EXPECT_EQ(std::vector<float>(V.begin(), V.begin() + 3), (std::vector<float>{1, 2.5f, 2.5f}));
}

TEST(TRS, OneOrNoObservedCell) {
  std::vector<int> P = {2, 1};
  std::vector<float> V = {8, 5}, H = {-1, -1};
  TRS(test::viewOf(V), test::viewOf(H), test::viewOf(P), 1);
  EXPECT_EQ(H[1], 5.0f);  // the one observed cell keeps its value
  std::vector<float> H0 = {-1, -1};
  TRS(test::viewOf(V), test::viewOf(H0), test::viewOf(P), 0);
  EXPECT_EQ(H0, (std::vector<float>{-1, -1}));
}

TEST(TRS, MonotoneAndLeastSquaresOptimalAgainstAReferenceFit) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> small(0, 6);
  std::uniform_real_distribution<float> real(0.0f, 10.0f);
  for (int trial = 0; trial < 400; ++trial) {
    const int n = 1 + trial % 12;
    std::vector<float> y(n);
    for (float& v : y) v = trial % 3 == 0 ? static_cast<float>(small(rng)) : real(rng);
    std::vector<int> P = identity(n);
    std::shuffle(P.begin(), P.end(), rng);
    const std::vector<float> fit = regressSorted(y, P);
    const std::vector<double> ref = isotonicReference(y);
    double sse = 0, sseRef = 0;
    for (int q = 0; q < n; ++q) {
      if (q > 0) {
        EXPECT_LE(fit[q - 1], fit[q]) << "trial " << trial;
      }
      EXPECT_NEAR(fit[q], ref[q], 2e-5 * (1 + std::abs(ref[q]))) << "trial " << trial << " q " << q;
      sse += (double(fit[q]) - double(y[q])) * (double(fit[q]) - double(y[q]));
      sseRef += (ref[q] - double(y[q])) * (ref[q] - double(y[q]));
    }
    EXPECT_LE(sse, sseRef + 1e-4 * (1 + sseRef));
  }
}

// Exhaustive check on tiny cases: no non-decreasing sequence on a fine grid
// does better than the regression.
TEST(TRS, NoMonotoneGridSequenceBeatsTheRegression) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> v(0, 8);
  for (int trial = 0; trial < 60; ++trial) {
    const int n = 4;
    std::vector<float> y(n);
    for (float& x : y) x = static_cast<float>(v(rng));
    const std::vector<float> fit = regressSorted(y, identity(n));
    double sse = 0;
    for (int q = 0; q < n; ++q) sse += (double(fit[q]) - double(y[q])) * (double(fit[q]) - double(y[q]));
    // All non-decreasing sequences with values in steps of 1/6 on [0, 8].
    double best = 1e300;
    const int steps = 48;
    for (int a = 0; a <= steps; ++a)
      for (int b = a; b <= steps; ++b)
        for (int c = b; c <= steps; ++c)
          for (int d = c; d <= steps; ++d) {
            const double s[4] = {a / 6.0, b / 6.0, c / 6.0, d / 6.0};
            double e = 0;
            for (int q = 0; q < 4; ++q) e += (s[q] - double(y[q])) * (s[q] - double(y[q]));
            best = std::min(best, e);
          }
    EXPECT_LE(sse, best + 1e-5) << "trial " << trial;
  }
}

}  // namespace
}  // namespace korvex
