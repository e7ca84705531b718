#include "input/bound_estimates.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <experimental/simd>
#include <limits>
#include <vector>

namespace korvex {

namespace {

namespace stdx = std::experimental;
using Lanes = stdx::native_simd<float>;

constexpr float kUpperStart = 1.0E11f;

// S(p, i) = X(max(i, p), min(i, p)): the lower triangle reflected, so that
// the row of point i is column i. The diagonal is never read.
std::vector<float> symmetricCopy(const Mat<float>& X, int N) {
  std::vector<float> S(static_cast<std::size_t>(N) * N, 0.0f);
  for (int j = 1; j <= N; ++j) {
    const float* col = X.col(j);
    float* sj = S.data() + static_cast<std::size_t>(j - 1) * N;
    for (int i = j + 1; i <= N; ++i) {
      sj[i - 1] = col[i - 1];
      S[static_cast<std::size_t>(i - 1) * N + (j - 1)] = col[i - 1];
    }
  }
  return S;
}

// The largest float at or below cut: for every float a (infinities
// included, NaN excluded), a > cut in double exactly when a > floorCut(cut),
// so the lanes compare in single precision.
float floorCut(double cut) {
  float f = static_cast<float>(cut);
  if (static_cast<double>(f) > cut) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
  return f;
}

// Running bounds in lanes: each lane's U and L meet only the terms of valid
// points; the terms are the same single-precision a + b and |a - b| as in a
// walk point by point.
struct Bounds {
  Lanes U{kUpperStart};
  Lanes L{0.0f};
  Lanes::mask_type bounded{false};
};

// The bounds from points p = from ... to - 1 (0-based) of the rows si, sj.
void accumulateBounds(const float* si, const float* sj, int from, int to, float cutF, Bounds& lanes, float& U, float& L,
                      bool& bounded) {
  constexpr int W = static_cast<int>(Lanes::size());
  const Lanes vcut(cutF);
  int p = from;
  for (; p + W <= to; p += W) {
    const Lanes a(&si[p], stdx::element_aligned);
    const Lanes b(&sj[p], stdx::element_aligned);
    const auto valid = (a > vcut) && (b > vcut);
    where(valid, lanes.U) = stdx::min(lanes.U, a + b);
    where(valid, lanes.L) = stdx::max(lanes.L, stdx::abs(a - b));
    lanes.bounded = lanes.bounded || valid;
  }
  for (; p < to; ++p) {
    const float a = si[p];
    const float b = sj[p];
    if (a > cutF && b > cutF) {
      U = std::min(U, a + b);
      L = std::max(L, std::fabs(a - b));
      bounded = true;
    }
  }
}

// The midpoint of the bounds on cell (i, j), i > j; false when no point
// bounds it. Points are taken in ascending order, skipping j and i.
// The minimum and maximum of the same terms are the same whatever the
// order in which they are met; only the sign of a zero U could differ, and
// U + L with L >= +0 does not show it.
bool boundMidpoint(const float* si, const float* sj, int N, int i, int j, float cutF, float& midpoint) {
  Bounds lanes;
  float U = kUpperStart;
  float L = 0.0f;
  bool bounded = false;
  accumulateBounds(si, sj, 0, j - 1, cutF, lanes, U, L, bounded);
  accumulateBounds(si, sj, j, i - 1, cutF, lanes, U, L, bounded);
  accumulateBounds(si, sj, i, N, cutF, lanes, U, L, bounded);
  if (!bounded && !stdx::any_of(lanes.bounded)) return false;
  U = std::min(U, stdx::hmin(lanes.U));
  L = std::max(L, stdx::hmax(lanes.L));
  midpoint = (U + L) * 0.5f;
  return true;
}

}  // namespace

void estimateFromBounds(const Mat<float>& X, int N, double cut) {
  const float cutF = floorCut(cut);
  std::vector<float> S;
  for (int i = 2; i <= N; ++i) {
    for (int j = 1; j <= i - 1; ++j) {
      if (!(static_cast<double>(X(j, i)) <= cut)) continue;
      if (S.empty()) S = symmetricCopy(X, N);
      const float* si = S.data() + static_cast<std::size_t>(i - 1) * N;
      const float* sj = S.data() + static_cast<std::size_t>(j - 1) * N;
      float midpoint = 0.0f;
      if (boundMidpoint(si, sj, N, i, j, cutF, midpoint)) X(j, i) = midpoint;
    }
  }
}

}  // namespace korvex
