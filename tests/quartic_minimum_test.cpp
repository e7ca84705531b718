// The double-precision cubic of the generalized weight updates.
#include "general/quartic_minimum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kernels/SCUBE.h"

namespace korvex {
namespace {

// Cubics from their roots r1 <= r2 <= r3 (or one real root r with a complex
// pair), and the minimizer of the quartic worked out by hand.
struct Case {
  const char* what;
  double A, B, C;
  double root;
};

// (y - r)(y^2 + r y + r^2 + e) = y^3 + e y - r (r^2 + e): one real root r,
// and p = e is near 0 for small e.
Case nearZeroP(const char* what, double r, double e) { return {what, 0.0, e, -r * (r * r + e), r}; }

const Case kCases[] = {
    nearZeroP("p = 1e-4, root 0.7", 0.7, 1.0e-4),
    nearZeroP("p = -1e-5, root -1.3", -1.3, -1.0e-5),
    nearZeroP("p = 1e-6, root 0.05", 0.05, 1.0e-6),
    // y (y - 1)(y + 2) = y^3 + y^2 - 2y: F(-2) = -8/3 < F(1) = -7/12.
    {"outer root -2 is lower", 1.0, -2.0, 0.0, -2.0},
    // y (y + 1)(y - 2) = y^3 - y^2 - 2y: F(2) = -8/3 < F(-1) = -7/12.
    {"outer root 2 is lower", -1.0, -2.0, 0.0, 2.0},
    // (y + 1) y (y - 1) = y^3 - y: equal minima, the lower root wins.
    {"equal minima keep the lower root", 0.0, -1.0, 0.0, -1.0},
    // (y - 3)(y^2 + 1) = y^3 - 3y^2 + y - 3: one real root.
    {"one real root", -3.0, 1.0, -3.0, 3.0},
};

TEST(QuarticMinimum, ClosedFormCubicsGiveTheirMinimizer) {
  for (const Case& c : kCases) EXPECT_NEAR(quarticMinimum(c.A, c.B, c.C), c.root, 1e-13) << c.what;
}

// Where p is near 0 the single-precision cubic of the main iterations errs
// by about cbrt(eps |q|); rounded once, the double root is the single value
// nearest to the true root.
TEST(QuarticMinimum, RoundedOnceItIsTheNearestSingleValueWhereSinglePrecisionLoses) {
  const Case c = nearZeroP("p = 1e-4", 0.7, 1.0e-4);
  const float exact = static_cast<float>(c.root);
  EXPECT_EQ(static_cast<float>(quarticMinimum(c.A, c.B, c.C)), exact);
  float single = 0.0f;
  SCUBE(static_cast<float>(c.A), static_cast<float>(c.B), static_cast<float>(c.C), single);
  EXPECT_GT(std::fabs(single - exact), 2e-5f) << "the single-precision fault this guards against: " << single;
}

TEST(QuarticMinimum, NonFiniteCoefficientsGiveZero) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(quarticMinimum(inf, 0.0, 0.0), 0.0);
  EXPECT_EQ(quarticMinimum(0.0, std::nan(""), 0.0), 0.0);
}

}  // namespace
}  // namespace korvex
