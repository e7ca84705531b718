#include "input/additive_constant.h"

#include <algorithm>

namespace korvex {

namespace {

// Independent running minima, so that the compiler can keep one per vector
// lane (a single running minimum is a chain it may not reorder).
constexpr int kLanes = 16;

// min(a, (xij + xi[p]) - xj[p]) for p = from ... to - 1 (0-based).
float minTerms(float a, float xij, const float* xi, const float* xj, int from, int to) {
  float lane[kLanes];
  for (float& m : lane) m = a;
  int p = from;
  for (; p + kLanes <= to; p += kLanes) {
    for (int q = 0; q < kLanes; ++q) {
      const float t = (xij + xi[p + q]) - xj[p + q];
      lane[q] = t < lane[q] ? t : lane[q];
    }
  }
  for (; p < to; ++p) a = std::min(a, (xij + xi[p]) - xj[p]);
  for (const float m : lane) a = std::min(a, m);
  return a;
}

}  // namespace

float additiveConstant(const Mat<const float>& X, int N) {
  float a = X(2, 1);
  for (int i = 2; i <= N; ++i)
    for (int j = 1; j <= i - 1; ++j) a = std::min(a, X(i, j));
  for (int i = 1; i <= N; ++i) {
    const float* xi = X.col(i);  // X(p, i) = X(i, p)
    for (int j = 2; j <= N; ++j) {
      if (j == i) continue;
      const float* xj = X.col(j);  // X(p, j) = X(j, p)
      const float xij = X(i, j);
      // p = 1 ... j - 1 without p = i, as 0-based ranges.
      a = minTerms(a, xij, xi, xj, 0, std::min(i, j) - 1);
      if (i + 1 <= j - 1) a = minTerms(a, xij, xi, xj, i, j - 1);
    }
  }
  return a;
}

}  // namespace korvex
