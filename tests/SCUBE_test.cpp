#include "kernels/SCUBE.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>

namespace korvex {
namespace {

float root(float A, float B, float C) {
  float y = -12345.0f;
  SCUBE(A, B, C, y);
  return y;
}

double quartic(double y, double A, double B, double C) {
  return y * y * y * y / 4 + A * y * y * y / 3 + B * y * y / 2 + C * y;
}

TEST(SCUBE, ThreeRealRootsGiveTheLowerOfTheTwoMinima) {
  // (y - 1)(y - 2)(y - 4): F(4) = -16/3 lies below F(1) = -37/12.
  EXPECT_NEAR(root(-7, 14, -8), 4.0f, 2e-5);
  // (y + 4)(y + 2)(y + 1), the mirror image: -4 wins.
  EXPECT_NEAR(root(7, 14, 8), -4.0f, 2e-5);
  // (y - 1)(y - 3)(y - 4): F(1) = -59/12 lies below F(4) = -8/3.
  EXPECT_NEAR(root(-8, 19, -12), 1.0f, 2e-5);
}

TEST(SCUBE, EqualMinimaKeepTheLowerRoot) {
  // y^3 - y = y (y - 1)(y + 1): F(-1) = F(1) = -1/4 exactly in the formula.
  const float y = root(0, -1, 0);
  EXPECT_NEAR(std::fabs(y), 1.0f, 1e-5);
  EXPECT_LT(y, 0.0f);
}

TEST(SCUBE, OneRealRootByCardano) {
  EXPECT_NEAR(root(0, 1, -2), 1.0f, 1e-6);  // y^3 + y - 2, discriminant 28/27
  EXPECT_NEAR(root(0, 0, -8), 2.0f, 1e-6);  // y^3 = 8
  EXPECT_NEAR(root(0, 0, 27), -3.0f, 1e-6);
  EXPECT_EQ(root(0, 0, 0), 0.0f);
  EXPECT_NEAR(root(-3, 3, -1), 1.0f, 1e-2);  // (y - 1)^3: a triple root, good to eps^(1/3)
}

// Against the closed form in double precision on random cubics: the result is
// a root, and no other real root has a lower quartic value.
TEST(SCUBE, ReturnsTheRootOfLowestQuarticOnRandomCubics) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> u(-3.0f, 3.0f);
  for (int k = 0; k < 2000; ++k) {
    const double r1 = static_cast<double>(u(gen)), r2 = static_cast<double>(u(gen)), r3 = static_cast<double>(u(gen));
    const bool three = k % 2 == 0;
    // Three real roots r1, r2, r3, or one real root r1 with the pair r2 +- i |r3| - 0.3
    const double im = std::fabs(r3) + 0.3;
    const double A = three ? -(r1 + r2 + r3) : -(r1 + 2.0 * r2);
    const double B = three ? r1 * r2 + r1 * r3 + r2 * r3 : 2.0 * r1 * r2 + (r2 * r2 + im * im);
    const double C = three ? -(r1 * r2 * r3) : -(r1 * (r2 * r2 + im * im));
    const float y = root(static_cast<float>(A), static_cast<float>(B), static_cast<float>(C));
    ASSERT_TRUE(std::isfinite(y));
    const double yd = static_cast<double>(y);
    const double fy = quartic(yd, A, B, C);
    const double scale = 1.0 + std::fabs(A) * std::fabs(A) * std::fabs(A) + std::fabs(C);
    EXPECT_NEAR(((yd + A) * yd + B) * yd + C, 0.0, 2e-3 * scale) << "a root: " << A << " " << B << " " << C;
    if (three) {
      for (double r : {r1, r2, r3}) EXPECT_LE(fy, quartic(r, A, B, C) + 1e-3 * scale) << A << " " << B << " " << C;
    } else {
      EXPECT_NEAR(yd, r1, 1e-3 * (1 + std::fabs(r1)));
    }
  }
}

TEST(SCUBE, RoundingAtTheBoundaryOfTheTwoCasesStaysFinite) {
  // Triple and double roots, where the discriminant is zero in exact
  // arithmetic and its sign is decided by rounding.
  for (float r : {0.1f, 0.3f, 1.0f / 3.0f, 1.7f, -2.9f, 12.5f}) {
    const float y = root(-3 * r, 3 * r * r, -r * r * r);
    EXPECT_TRUE(std::isfinite(y));
    EXPECT_NEAR(y, r, 2e-2f * (1 + std::fabs(r)));
    // (y - r)^2 (y - 2r): the simple root has the lower quartic for r > 0.
    const float z = root(-4 * r, 5 * r * r, -2 * r * r * r);
    EXPECT_TRUE(std::isfinite(z));
  }
}

TEST(SCUBE, HugeAndNonFiniteCoefficientsGiveFiniteResults) {
  // Coefficients whose squares overflow single precision: (y - 1e20)(y^2 + 1).
  const float y = root(-1e20f, 1.0f, -1e20f);
  EXPECT_TRUE(std::isfinite(y));
  EXPECT_NEAR(y, 1e20f, 1e15f);
  const float z = root(3e25f, -1e30f, 2e38f);
  EXPECT_TRUE(std::isfinite(z));
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(root(inf, 1, 1), 0.0f);
  EXPECT_EQ(root(1, nan, 1), 0.0f);
  EXPECT_EQ(root(1, 1, -inf), 0.0f);
}

}  // namespace
}  // namespace korvex
