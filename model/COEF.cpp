#include "model/COEF.h"

#include <cmath>

#include "core/view.h"
#include "kernels/SCUBE.h"

namespace korvex {

namespace {

constexpr int kMaxSweeps = 30;
constexpr float kCoordLimit = 1.0E-4f;

// No coordinate of the point moved by more than the limit in the sweep.
bool pointSettled(const Mat<const float>& X, int I, const Vec<const float>& old, int NDIM) {
  for (int a = 1; a <= NDIM; ++a) {
    // Negated so that a NaN difference counts as movement and does not end the sweeps as settled.
    if (!(std::fabs(X(I, a) - old(a)) <= kCoordLimit)) return false;
  }
  return true;
}

}  // namespace

void COEF(const float* R4, const float* T2, const float* P, const float* U, const float* V, int NDIM, float* CONFIG,
          int I, float* OLD, int N, int MDIM) {
  if (NDIM < 1 || I < 1 || I > N) return;

  Mat<const float> r4(R4, MDIM, NDIM), t2(T2, MDIM, NDIM), p(P, MDIM, NDIM);
  Vec<const float> u(U, NDIM), v(V, NDIM);
  Vec<float> old(OLD, NDIM);
  Mat<float> X(CONFIG, N, NDIM);

  for (int sweep = 1; sweep <= kMaxSweeps; ++sweep) {
    for (int a = 1; a <= NDIM; ++a) old(a) = X(I, a);
    for (int a = 1; a <= NDIM; ++a) {
      const float c3 = 2.0f * p(a, a);
      const float c2 = 3.0f * t2(a, a);
      float c1 = r4(a, a) - 2.0f * v(a);
      float c0 = -u(a);
      for (int b = 1; b <= NDIM; ++b) {
        if (b == a) continue;
        const float yb = X(I, b);
        c1 += 2.0f * yb * (p(a, b) * yb + t2(b, a));
        c0 += (t2(a, b) * yb + r4(a, b)) * yb;
      }
      // Also true for a negative or NaN c3, so none of these becomes a divisor.
      if (!(c3 > 0.0f)) continue;
      const float qa = c2 / c3, qb = c1 / c3, qc = c0 / c3;
      if (!std::isfinite(qa) || !std::isfinite(qb) || !std::isfinite(qc)) continue;
      float y = X(I, a);
      SCUBE(qa, qb, qc, y);
      if (std::isfinite(y)) X(I, a) = y;
    }
    if (pointSettled(X, I, old, NDIM)) return;
  }
}

}  // namespace korvex
