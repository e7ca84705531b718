#include "scaling/MSTRS.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#include "core/parameters.h"
#include "core/run.h"

namespace korvex {
namespace {

constexpr float kMissing = 9.0E20f;

struct Fit {
  double s = 0, q = 0;
};

// The definitions, straight from their meaning: formula 1 (or 2, centred
// disparities) and one minus the squared product-moment correlation, over
// the observed cells only.
Fit definitions(const std::vector<float>& H, const std::vector<float>& D, bool rectangular) {
  std::vector<double> h, d;
  for (size_t k = 0; k < H.size(); ++k)
    if (H[k] != kMissing) {
      h.push_back(static_cast<double>(H[k]));
      d.push_back(static_cast<double>(D[k]));
    }
  const double n = static_cast<double>(h.size());
  double mh = 0, md = 0;
  for (size_t k = 0; k < h.size(); ++k) {
    mh += h[k] / n;
    md += d[k] / n;
  }
  double err = 0, hh = 0, hc = 0, dc = 0, cov = 0;
  for (size_t k = 0; k < h.size(); ++k) {
    err += (h[k] - d[k]) * (h[k] - d[k]);
    hh += h[k] * h[k];
    hc += (h[k] - mh) * (h[k] - mh);
    dc += (d[k] - md) * (d[k] - md);
    cov += (h[k] - mh) * (d[k] - md);
  }
  return {err / (rectangular ? hc : hh), 1.0 - cov * cov / (hc * dc)};
}

void problem(int NSIM) {
  PB = ParameterBlock{};
  PB.NSIM = NSIM;
  PB.MISSING = kMissing;
}

TEST(MSTRS, AgreesWithTheDefinitionsOnRandomPartitionsWithMissingCellsAndTies) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(0.0f, 4.0f);
  std::uniform_int_distribution<int> level(0, 4);
  for (int NSIM : {0, 2, 4}) {
    problem(NSIM);
    for (int trial = 0; trial < 200; ++trial) {
      const int n = 3 + trial % 40;
      std::vector<float> H(n), D(n);
      for (int k = 0; k < n; ++k) {
        D[k] = u(rng);
        // Disparities with ties (a few levels) or continuous, near the distances.
        H[k] = trial % 2 ? static_cast<float>(level(rng)) : D[k] + 0.5f * u(rng);
        if (k % 5 == 3) H[k] = kMissing;
      }
      const std::vector<float> H0 = H;
      const Fit want = definitions(H0, D, NSIM >= 4);
      float s = -1, q = -1;
      MSTRS(n, H.data(), D.data(), s, q);
      EXPECT_NEAR(s, want.s, 2e-5 * std::fabs(want.s) + 1e-6) << "NSIM " << NSIM << " trial " << trial;
      EXPECT_NEAR(q, want.q, 2e-5) << "NSIM " << NSIM << " trial " << trial;
      for (int k = 0; k < n; ++k) EXPECT_EQ(H[k], H0[k] == kMissing ? D[k] : H0[k]);
    }
  }
}

TEST(MSTRS, AtMostOneObservedCellGivesZeroAndStillFillsTheMissingCells) {
  problem(0);
  std::vector<float> H = {kMissing, 3.0f, kMissing}, D = {1.0f, 2.0f, 5.0f};
  float s = -1, q = -1;
  MSTRS(3, H.data(), D.data(), s, q);
  EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(q, 0.0f);
  EXPECT_EQ(H, (std::vector<float>{1.0f, 3.0f, 5.0f}));
  std::vector<float> none = {kMissing, kMissing};
  MSTRS(2, none.data(), D.data(), s, q);
  EXPECT_EQ(s, 0.0f);
  EXPECT_EQ(q, 0.0f);
  EXPECT_EQ(none, (std::vector<float>{1.0f, 2.0f}));
}

// Zero divisors have defined, finite results.
TEST(MSTRS, ZeroDivisorsGiveDefinedResults) {
  struct Case {
    int NSIM;
    std::vector<float> H, D;
    float s, q;
  };
  const std::vector<Case> cases = {
      {0, {0, 0, 0}, {1, 2, 3}, 1.0f, 1.0f},  // all disparities 0
      {0, {0, 0, 0}, {0, 0, 0}, 1.0f, 1.0f},  // collapsed: disparities and distances all 0, no fit
      {4, {2, 2, 2}, {1, 2, 3}, 1.0f, 1.0f},  // rectangular, all disparities equal
      {4, {2, 2, 2}, {2, 2, 2}, 1.0f, 1.0f},  // rectangular, the degenerate constant fit
      {0, {1, 2, 3}, {4, 4, 4}, 0.0f, 1.0f},  // equal distances: no correlation (s checked below)
      {2, {0.1f, 0.1f, 0.1f, 0.1f}, {1, 2, 3, 4}, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    problem(c.NSIM);
    std::vector<float> H = c.H;
    float s = -1, q = -1;
    MSTRS(static_cast<int>(H.size()), H.data(), c.D.data(), s, q);
    EXPECT_TRUE(std::isfinite(s) && std::isfinite(q));
    EXPECT_EQ(q, c.q);
    if (c.NSIM >= 4 || c.H[0] == 0.0f) {
      EXPECT_EQ(s, c.s);
    }
  }
  // Equal distances still have a well-defined formula-1 stress.
  problem(0);
  std::vector<float> H = {1, 2, 3}, D = {4, 4, 4};
  float s, q;
  MSTRS(3, H.data(), D.data(), s, q);
  EXPECT_NEAR(s, (9.0 + 4.0 + 1.0) / 14.0, 1e-6);
}

TEST(MSTRS, NearlyConstantDisparitiesDoNotProduceAWildCorrelation) {
  problem(0);
  // Equal values whose double sums do not cancel exactly.
  std::vector<float> H(997, 0.1f), D(997);
  for (int k = 0; k < 997; ++k) D[k] = 0.3f + 0.001f * static_cast<float>(k);
  float s, q;
  MSTRS(997, H.data(), D.data(), s, q);
  EXPECT_EQ(q, 1.0f);
  EXPECT_TRUE(std::isfinite(s));
}

TEST(MSTRS, AStressBeyondSinglePrecisionIsHeldFinite) {
  problem(4);
  // Centred disparities that differ by one unit in the last place.
  const float h = 1.0f, h2 = std::nextafter(1.0f, 2.0f);
  std::vector<float> H = {h, h2}, D = {3.0e18f, -3.0e18f};
  float s, q;
  MSTRS(2, H.data(), D.data(), s, q);
  EXPECT_EQ(s, FLT_MAX);
  EXPECT_TRUE(std::isfinite(q));
}

}  // namespace
}  // namespace korvex
