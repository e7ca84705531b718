// SCUBE: the real root Y of y^3 + A y^2 + B y + C = 0 at which the quartic
// F(y) = y^4/4 + A y^3/3 + B y^2/2 + C y (whose derivative is the cubic) is
// lowest. All arithmetic is single precision, with the single-precision
// constants 1/3 = 0.33333334, 1/27 = 0.037037041 (the cube of the rounded
// 1/3), 2 pi/3 = 2.0943952 and 4 pi/3 = 4.1887903.
//
// With p = (3B - A^2)/3, q = (2A^2 - 9B)A/27 + C and D = q^2/4 + p^3/27:
// D >= 0 gives the single real root by Cardano's formula; D < 0 gives three
// real roots by the trigonometric form, of which the lowest and the highest
// are the two minima of F. The lowest root is returned unless F is larger
// there than at the highest root; on equal F the lowest root wins. The middle
// root, a maximum of F, is never returned.
//
// Degenerate cases (defined results):
// - On the boundary D < 0 the quotient q / (-2 sqrt(-p^3/27)) may leave
//   [-1, 1] by rounding; it is clamped there before the arccos.
// - Finite coefficients so large that p, q, D or F overflow single precision:
//   the cubic is solved for z = y/s with s = max(|A|, |B|^(1/2), |C|^(1/3)),
//   whose coefficients are at most 1 in size, and Y = s z (limited to the
//   largest finite single-precision value). Ordinary coefficients never take
//   this path.
// - A coefficient that is not finite (an infinity or a NaN from the caller):
//   Y = 0.
#include "kernels/SCUBE.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace korvex {
namespace {

constexpr float kThird = 0.33333334f;
constexpr float kOneOver27 = 0.037037041f;
constexpr float kTwoPiOver3 = 2.0943952f;
constexpr float kFourPiOver3 = 4.1887903f;

float cubeRoot(float z) {
  const float r = std::pow(std::fabs(z), kThird);
  return z < 0.0f ? -r : r;
}

float quartic(float y, float A, float B, float C) { return (((y * 0.25f + A * kThird) * y + B * 0.5f) * y + C) * y; }

// The lower minimum of F wins unless the upper one is strictly lower.
bool upperRootLower(float fLow, float fHigh) { return fLow > fHigh; }

// The formulas in single precision; false when an intermediate quantity
// overflowed, so that Y is not to be trusted.
bool solve(float A, float B, float C, float& Y) {
  const float p = (3.0f * B - A * A) * kThird;
  const float q = (2.0f * A * A - 9.0f * B) * A * kOneOver27 + C;
  const float p3 = p * p * p * kOneOver27;
  const float delta = q * q * 0.25f + p3;
  if (!std::isfinite(p) || !std::isfinite(q) || !std::isfinite(delta)) return false;
  if (delta >= 0.0f) {
    const float u = std::sqrt(delta) - 0.5f * q;
    const float v = -(u + q);
    float y = cubeRoot(u) - A * kThird;
    y = y + cubeRoot(v);
    Y = y;
    return std::isfinite(y);
  }
  const float cosArg = std::clamp(q / (-2.0f * std::sqrt(-p3)), -1.0f, 1.0f);
  const float phi = std::acos(cosArg) * kThird;
  const float m = 2.0f * std::sqrt(-p * kThird);
  const float c1 = std::cos(phi), c2 = std::cos(phi + kFourPiOver3), c3 = std::cos(phi + kTwoPiOver3);
  const float yLow = m * std::min({c1, c2, c3}) - A * kThird;
  const float yHigh = m * std::max({c1, c2, c3}) - A * kThird;
  const float fLow = quartic(yLow, A, B, C), fHigh = quartic(yHigh, A, B, C);
  if (!std::isfinite(fLow) || !std::isfinite(fHigh)) return false;
  Y = upperRootLower(fLow, fHigh) ? yHigh : yLow;
  return true;
}

}  // namespace

void SCUBE(float A, float B, float C, float& Y) {
  if (!std::isfinite(A) || !std::isfinite(B) || !std::isfinite(C)) {
    Y = 0.0f;
    return;
  }
  if (solve(A, B, C, Y)) return;

  const float s = std::max({std::fabs(A), std::sqrt(std::fabs(B)), std::cbrt(std::fabs(C))});
  float z = 0.0f;
  if (!solve(A / s, B / s / s, C / s / s / s, z)) z = 0.0f;
  Y = std::clamp(s * z, -FLT_MAX, FLT_MAX);
}

}  // namespace korvex
