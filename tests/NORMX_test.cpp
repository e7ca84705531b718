/*
 * Checks how NORMX centres each dimension of a configuration in place and fixes its scale. With
 * the last argument 0, one common factor brings the sum of squares over all dimensions to N times
 * R. With 1, 2 or 3, each dimension gets its own factor f and a sum of squares of N, and the
 * matching weights are divided by f squared to compensate. X and S are N by R and W is NS by R,
 * all stored by columns.
 */
#include "model/NORMX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korvex {
namespace {

double sumSq(const std::vector<float>& X, int N, int a) {
  double s = 0.0;
  for (int i = 0; i < N; ++i) {
    const double x = static_cast<double>(X[(a - 1) * N + i]);
    s += x * x;
  }
  return s;
}

TEST(NORMX, SimpleModelCentresAndScalesOneDimension) {
  std::vector<float> X = {1, 2, 3};
  std::vector<float> W = {7, 7};
  NORMX(X.data(), W.data(), nullptr, 3, 2, 1, 0);
  // Centring gives -1, 0, 1 with sum of squares 2; the target is N * R = 3, hence the factor
  // sqrt(3 / 2).
  const float f = static_cast<float>(std::sqrt(1.5));
  EXPECT_FLOAT_EQ(X[0], -f);
  EXPECT_FLOAT_EQ(X[1], 0.0f);
  EXPECT_FLOAT_EQ(X[2], f);
  EXPECT_NEAR(X[2], 1.2247449f, 1e-6f);
  EXPECT_EQ(W, (std::vector<float>{7, 7}));  // subject weights untouched
}

TEST(NORMX, WeightedModelMovesScaleIntoSubjectWeights) {
  std::vector<float> X = {1, 2, 3};
  std::vector<float> W = {2, 4};
  NORMX(X.data(), W.data(), nullptr, 3, 2, 1, 1);
  EXPECT_FLOAT_EQ(X[0], -1.2247449f);
  EXPECT_FLOAT_EQ(X[2], 1.2247449f);
  // The coordinates grew by sqrt(1.5), so squared differences grew by 1.5 and the weights must
  // shrink by it: 2 / 1.5 and 4 / 1.5.
  EXPECT_FLOAT_EQ(W[0], 4.0f / 3.0f);
  EXPECT_FLOAT_EQ(W[1], 8.0f / 3.0f);
}

// Weighted distances w_ma s_ia (x_ia - x_ja)^2 are unchanged by the
// normalization, for every weighted model; the scale goes into the subject
// weights (NWE 1, 3) or, for stimulus weights alone (NWE 2), into the
// stimulus weights, whose subject weights stay 1.
TEST(NORMX, WeightedModelsKeepEveryDistance) {
  const int N = 5, NS = 3, R = 2;
  const std::vector<float> X0 = {0.5f, -1.0f, 2.0f, 3.5f, 1.0f, 10.0f, 11.0f, 9.5f, 12.0f, 10.5f};
  const std::vector<float> S0 = {1.0f, 0.8f, 1.2f, 0.5f, 2.0f, 0.3f, 1.1f, 0.9f, 1.4f, 0.6f};
  for (int nwe : {1, 2, 3}) {
    const std::vector<float> W0 =
        nwe == 2 ? std::vector<float>(NS * R, 1.0f) : std::vector<float>{1.0f, 0.5f, 2.0f, 0.25f, 3.0f, 1.5f};
    std::vector<float> X = X0, W = W0, S = S0;
    NORMX(X.data(), W.data(), S.data(), N, NS, R, nwe);
    if (nwe == 2) {
      EXPECT_EQ(W, W0) << "subject weights stay 1";
    } else {
      EXPECT_EQ(S, S0) << "stimulus weights untouched, NWE " << nwe;
    }
    for (int a = 1; a <= R; ++a) {
      double mean = 0;
      for (int i = 0; i < N; ++i) mean += static_cast<double>(X[(a - 1) * N + i]);
      EXPECT_NEAR(mean / N, 0.0, 1e-6) << "NWE " << nwe;
      EXPECT_NEAR(sumSq(X, N, a), N, 1e-5) << "NWE " << nwe;
    }
    for (int m = 0; m < NS; ++m)
      for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
          // The stimulus weight is that of point i, so the distances (i,j) and (j,i) can differ
          // and both orders are compared.
          double d0 = 0, d1 = 0;
          for (int a = 0; a < R; ++a) {
            const double e0 = static_cast<double>(X0[a * N + i] - X0[a * N + j]),
                         e1 = static_cast<double>(X[a * N + i] - X[a * N + j]);
            d0 += static_cast<double>(W0[a * NS + m]) * static_cast<double>(S0[a * N + i]) * e0 * e0;
            d1 += static_cast<double>(W[a * NS + m]) * static_cast<double>(S[a * N + i]) * e1 * e1;
          }
          EXPECT_NEAR(d1, d0, 1e-5 * (1 + d0)) << "NWE " << nwe;
        }
  }
}

TEST(NORMX, SimpleModelKeepsRelativeSizesOfDimensions) {
  const int N = 4;
  std::vector<float> X = {1, -1, 1, -1, 3, 3, -3, -3};  // dimension 2 three times as wide
  std::vector<float> W;
  NORMX(X.data(), W.data(), nullptr, N, 0, 2, 0);
  // The sums of squares start at 4 and 36 and must total 8, so both dimensions take the factor
  // sqrt(8 / 40) and their ratio stays 36 / 4 = 9.
  EXPECT_NEAR(sumSq(X, N, 1) + sumSq(X, N, 2), N * 2, 1e-5);
  EXPECT_NEAR(sumSq(X, N, 2) / sumSq(X, N, 1), 9.0, 1e-5);
}

// A constant dimension has no scale: it is centred to zero and its weights
// stay; the other dimension is normalized as usual.
TEST(NORMX, ConstantDimensionUnderWeightedModelIsLeftZeroWithItsWeights) {
  std::vector<float> X = {0.1f, 0.1f, 0.1f, 1, 2, 3};
  std::vector<float> W = {2, 4, 5, 6};
  NORMX(X.data(), W.data(), nullptr, 3, 2, 2, 1);
  // Exact zeros matter here: a rounding residue left by the mean of 0.1f would otherwise count as
  // a scale and be blown up to a sum of squares of N.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(X[i], 0.0f);
  EXPECT_EQ(W[0], 2.0f);
  EXPECT_EQ(W[1], 4.0f);
  EXPECT_FLOAT_EQ(X[5], 1.2247449f);
  EXPECT_FLOAT_EQ(W[2], 5.0f / 1.5f);
  for (float v : X) EXPECT_TRUE(std::isfinite(v));
}

TEST(NORMX, SinglePointConfigurationIsLeftAtTheOrigin) {
  std::vector<float> X = {2.5f, 2.5f, 2.5f, -1, -1, -1};
  std::vector<float> W = {1, 1};
  NORMX(X.data(), W.data(), nullptr, 3, 2, 2, 0);
  // With both dimensions constant the total sum of squares is 0, so there is no common factor to
  // form; the centred zeros are the result.
  for (float v : X) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(W, (std::vector<float>{1, 1}));
}

}  // namespace
}  // namespace korvex
