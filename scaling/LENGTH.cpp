/*
 * Sums over the observed cells in double precision give one factor, plus a shift for rectangular
 * data, and H is then rewritten in place. The factor is checked before the first write, so an
 * early return leaves H exactly as it came in.
 */
#include "scaling/LENGTH.h"

#include <cfloat>
#include <cmath>

#include "core/codes.h"
#include "core/parameters.h"
#include "core/view.h"
#include "core/run.h"

namespace korvex {

namespace {

// A factor that keeps every rescaled observed value finite in single precision.
bool representable(double f, double shift, double maxAbsH) {
  // By the triangle inequality this bounds |f*h + shift| for every observed h, so one test covers
  // the whole partition before any cell changes.
  return std::isfinite(f) && std::isfinite(shift) &&
         std::fabs(f) * maxAbsH + std::fabs(shift) <= static_cast<double>(FLT_MAX);
}

}  // namespace

void LENGTH(const float* Dp, float* Hp, int N) {
  const float MISSING = PB.MISSING;
  const bool rectangular = korvex::rectangular(PB);
  Vec<const float> D(Dp, N);
  Vec<float> H(Hp, N);

  if (!rectangular) {
    // One pass: the cross-product sums do not need the means (with no
    // observed cell they stay 0).
    double a = 0.0, b = 0.0, maxAbsH = 0.0;
    for (int k = 1; k <= N; ++k) {
      if (H(k) == MISSING) continue;
      const double d = static_cast<double>(D(k)), h = static_cast<double>(H(k));
      a += d * d;
      b += d * h;
      maxAbsH = std::fmax(maxAbsH, std::fabs(h));
    }
    if (b == 0.0) return;
    // For D = (1, 3) and H = (2, 2), a = 10 and b = 8, so f = 1.25 and H becomes (2.5, 2.5).
    const double f = a / b;
    if (!representable(f, 0.0, maxAbsH)) return;
    for (int k = 1; k <= N; ++k)
      if (H(k) != MISSING) H(k) = static_cast<float>(f * static_cast<double>(H(k)));
    return;
  }

  int nObs = 0;
  double sumD = 0.0, sumH = 0.0, maxAbsH = 0.0;
  for (int k = 1; k <= N; ++k) {
    if (H(k) == MISSING) continue;
    ++nObs;
    sumD += static_cast<double>(D(k));
    sumH += static_cast<double>(H(k));
    maxAbsH = std::fmax(maxAbsH, std::fabs(static_cast<double>(H(k))));
  }
  if (nObs == 0) return;

  const double dBar = sumD / nObs;
  const double hBar = sumH / nObs;
  double a = 0.0, b = 0.0;
  for (int k = 1; k <= N; ++k) {
    if (H(k) == MISSING) continue;
    const double dc = static_cast<double>(D(k)) - dBar;
    a += dc * dc;
    b += dc * (static_cast<double>(H(k)) - hBar);
  }
  if (b == 0.0) return;
  const double f = a / b;
  // For D = (1, 3) and H = (1, 2), a = 2 and b = 1, so f = 2, shift = -2 and H becomes (0, 2).
  const double shift = (1.0 - f) * dBar;
  if (!representable(f, shift, maxAbsH)) return;
  for (int k = 1; k <= N; ++k)
    if (H(k) != MISSING) H(k) = static_cast<float>(f * static_cast<double>(H(k)) + shift);
}

}  // namespace korvex
