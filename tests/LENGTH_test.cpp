/*
 * Tests LENGTH, which multiplies the disparities H in place by one factor so that they fit the
 * distances D. The caller's NSIM decides what is matched: raw sums of products in the first test,
 * sums about the means in the second. Because LENGTH receives only the arrays and a cell count,
 * problem() has to set PB before each call.
 */
#include "scaling/LENGTH.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/parameters.h"
#include "core/run.h"

namespace korvex {
namespace {

constexpr float kMissing = 9.0E20f;

void problem(int NSIM) {
  PB = ParameterBlock{};
  PB.NSIM = NSIM;
  PB.MISSING = kMissing;
}

TEST(LENGTH, SquareDataMatchTheCrossProductToTheSquaredDistances) {
  problem(2);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.1f, 3.0f);
  std::vector<float> D(30), H(30);
  for (int k = 0; k < 30; ++k) {
    D[k] = u(rng);
    // Cells 2, 9, 16 and 23 are missing. H[0] must stay observed, since its ratio H[0] / H0[0] is
    // the reference for the common factor.
    H[k] = k % 7 == 2 ? kMissing : 5.0f * u(rng);
  }
  const std::vector<float> H0 = H;
  LENGTH(D.data(), H.data(), 30);
  double dd = 0, dh = 0;
  for (int k = 0; k < 30; ++k) {
    if (H0[k] == kMissing) {
      EXPECT_EQ(H[k], kMissing);
      continue;
    }
    dd += double(D[k]) * double(D[k]);
    dh += double(D[k]) * double(H[k]);
    EXPECT_NEAR(H[k] / H0[k], H[0] / H0[0], 1e-6);  // one common factor
  }
  EXPECT_NEAR(dh, dd, 1e-6 * dd);
}

TEST(LENGTH, RectangularDataMatchTheCovarianceToTheVariance) {
  problem(5);
  std::mt19937 rng(8);
  std::uniform_real_distribution<float> u(0.1f, 3.0f);
  std::vector<float> D(25), H(25);
  for (int k = 0; k < 25; ++k) {
    D[k] = u(rng);
    H[k] = k % 6 == 1 ? kMissing : 2.0f + 3.0f * u(rng);
  }
  const std::vector<float> H0 = H;
  LENGTH(D.data(), H.data(), 25);
  double md = 0, mh = 0;
  int n = 0;
  for (int k = 0; k < 25; ++k)
    if (H0[k] != kMissing) {
      md += double(D[k]);
      mh += double(H[k]);
      ++n;
    }
  md /= n;
  mh /= n;
  double var = 0, cov = 0;
  for (int k = 0; k < 25; ++k) {
    if (H0[k] == kMissing) {
      EXPECT_EQ(H[k], kMissing);
      continue;
    }
    // Deviations are taken from the means of the observed cells, so the offset 2 in H does not
    // count.
    var += (double(D[k]) - md) * (double(D[k]) - md);
    cov += (double(D[k]) - md) * (double(H[k]) - mh);
  }
  EXPECT_NEAR(cov, var, 1e-5 * var);
}

TEST(LENGTH, DegeneratePartitionsStayUnchanged) {
  struct Case {
    int NSIM;
    std::vector<float> D, H;
  };
  // In the last case sum D^2 = 9e36 and sum D H = 3e-12, a factor of 3e48, while a float ends near
  // 3.4e38.
  const std::vector<Case> cases = {
      {0, {1, 2, 3}, {kMissing, kMissing, kMissing}},  // no observed cell
      {4, {1, 2, 3}, {kMissing, kMissing, kMissing}},
      {0, {0, 0, 0}, {1, 2, 3}},               // B = 0
      {4, {1, 2, 3}, {5, 5, 5}},               // constant disparities: B = 0
      {4, {2, 2, 2}, {1, 4, 9}},               // constant distances: B = 0
      {0, {1.0e30f, -1.0e30f}, {1.0f, 1.0f}},  // cross products cancel: B = 0
      {0, {3.0e18f, 0.0f}, {1.0e-30f, 1.0f}},  // the factor would carry H(2) beyond the float range
  };
  for (const Case& c : cases) {
    problem(c.NSIM);
    std::vector<float> H = c.H;
    LENGTH(c.D.data(), H.data(), static_cast<int>(H.size()));
    EXPECT_EQ(H, c.H);
  }
}

}  // namespace
}  // namespace korvex
