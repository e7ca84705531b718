/*
 * Finds the lowest point of a quartic from the roots of its derivative. formulaRoot picks a
 * candidate in closed form, polish sharpens it against the original cubic, and quarticMinimum
 * screens input and result for non-finite values.
 */
#include "general/quartic_minimum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvex {

namespace {

constexpr int kNewtonSteps = 4;

double cubic(double y, double A, double B, double C) { return ((y + A) * y + B) * y + C; }
double slope(double y, double A, double B) { return (3.0 * y + 2.0 * A) * y + B; }
double quartic(double y, double A, double B, double C) { return (((y * 0.25 + A / 3.0) * y + B * 0.5) * y + C) * y; }

// Cardano's formula (one real root) or the lower of the two outer roots of
// the trigonometric form (three real roots).
double formulaRoot(double A, double B, double C) {
  // Substituting y = t - A/3 removes the square term and leaves t^3 + p t + q, which is why the
  // root formulas below subtract A/3.
  const double p = (3.0 * B - A * A) / 3.0;
  const double q = (2.0 * A * A - 9.0 * B) * A / 27.0 + C;
  const double p3 = p * p * p / 27.0;
  const double delta = q * q * 0.25 + p3;
  if (delta >= 0.0) {
    const double root = std::sqrt(delta);
    return std::cbrt(root - 0.5 * q) + std::cbrt(-root - 0.5 * q) - A / 3.0;
  }
  // A negative delta needs p below 0, so both square roots here take positive numbers; the clamp
  // keeps rounding from pushing the argument outside the domain of acos.
  const double cosArg = std::clamp(q / (-2.0 * std::sqrt(-p3)), -1.0, 1.0);
  const double phi = std::acos(cosArg) / 3.0;
  const double m = 2.0 * std::sqrt(-p / 3.0);
  const double c1 = std::cos(phi), c2 = std::cos(phi + 4.0 * std::numbers::pi / 3.0),
               c3 = std::cos(phi + 2.0 * std::numbers::pi / 3.0);
  const double low = m * std::min({c1, c2, c3}) - A / 3.0;
  const double high = m * std::max({c1, c2, c3}) - A / 3.0;
  return quartic(low, A, B, C) > quartic(high, A, B, C) ? high : low;
}

double polish(double y, double A, double B, double C) {
  for (int step = 0; step < kNewtonSteps; ++step) {
    const double f = cubic(y, A, B, C), fp = slope(y, A, B);
    if (f == 0.0 || fp == 0.0) break;
    const double next = y - f / fp;
    // The negated test also stops on a NaN and keeps the previous y.
    if (!(std::fabs(cubic(next, A, B, C)) < std::fabs(f))) break;
    y = next;
  }
  return y;
}

}  // namespace

double quarticMinimum(double A, double B, double C) {
  if (!std::isfinite(A) || !std::isfinite(B) || !std::isfinite(C)) return 0.0;
  const double y = polish(formulaRoot(A, B, C), A, B, C);
  return std::isfinite(y) ? y : 0.0;
}

}  // namespace korvex
