#include "scaling/MSTRS.h"

#include <cfloat>
#include <cmath>

#include "core/codes.h"
#include "core/parameters.h"
#include "core/view.h"
#include "core/run.h"

namespace korvex {

namespace {

// A centred sum of squares that cancels to nothing within the rounding of
// the raw sums it comes from: the values are all equal.
bool noVariance(double centred, double rawSquares, int n) { return centred <= 4.0 * n * DBL_EPSILON * rawSquares; }

// The stress quotient stored in single precision: 1 (no fit) when the
// denominator vanishes, and a quotient beyond single range held at the
// largest finite value of its sign, so the report never shows an infinity.
float boundedRatio(double num, double den) {
  if (den == 0.0) return 1.0f;
  const double r = num / den;
  if (!(std::fabs(r) <= static_cast<double>(FLT_MAX))) return r < 0.0 ? -FLT_MAX : FLT_MAX;
  return static_cast<float>(r);
}

}  // namespace

void MSTRS(int N, float* Hp, const float* Dp, float& S, float& Q) {
  const float MISSING = PB.MISSING;
  const bool rectangular = korvex::rectangular(PB);
  Vec<float> H(Hp, N);
  Vec<const float> D(Dp, N);

  int nObs = 0;
  double sH = 0.0, sHH = 0.0, sD = 0.0, sDD = 0.0, sDH = 0.0, sErr = 0.0;
  for (int k = 1; k <= N; ++k) {
    if (H(k) == MISSING) continue;
    const double h = static_cast<double>(H(k)), d = static_cast<double>(D(k));
    ++nObs;
    sH += h;
    sHH += h * h;
    sD += d;
    sDD += d * d;
    sDH += d * h;
    sErr += (h - d) * (h - d);
  }

  double sDenom = sHH;
  if (rectangular && nObs > 1) {
    const float hBar = static_cast<float>(sH / nObs);
    float centred = 0.0f;
    for (int k = 1; k <= N; ++k) {
      if (H(k) == MISSING) continue;
      const float dev = H(k) - hBar;
      centred += dev * dev;
    }
    sDenom = static_cast<double>(centred);
  }

  for (int k = 1; k <= N; ++k)
    if (H(k) == MISSING) H(k) = D(k);

  if (nObs <= 1) {
    S = 0.0f;
    Q = 0.0f;
    return;
  }

  S = boundedRatio(sErr, sDenom);

  const double varD = sDD - sD * sD / nObs;
  const double varH = sHH - sH * sH / nObs;
  if (noVariance(varD, sDD, nObs) || noVariance(varH, sHH, nObs)) {
    Q = 1.0f;
    return;
  }
  const double cross = sD * sH / nObs - sDH;
  const double q = 1.0 + cross * cross / (-varD * varH);
  Q = std::isfinite(q) ? static_cast<float>(q) : 1.0f;
}

}  // namespace korvex
