#include "input/additive_constant.h"

#include <algorithm>
#include <experimental/simd>

namespace korvex {

namespace {

namespace stdx = std::experimental;
using Lanes = stdx::native_simd<float>;

// Rows i walked together against each row j.
constexpr int kRowsPerPass = 8;

// min(a, (xij + xi[p]) - xj[p]) for p = from ... to - 1 (0-based), with two
// vectors of running minima (one running minimum is a chain the compiler may
// not reorder). Each term is the same single-precision (xij + xi[p]) - xj[p]
// as in a scalar walk; only the order in which the minimum meets them
// differs, which does not change the minimum.
float minTerms(float a, float xij, const float* xi, const float* xj, int from, int to) {
  constexpr int W = static_cast<int>(Lanes::size());
  Lanes m0(a), m1(a);
  const Lanes vij(xij);
  int p = from;
  for (; p + 2 * W <= to; p += 2 * W) {
    const Lanes t0 = (vij + Lanes(&xi[p], stdx::element_aligned)) - Lanes(&xj[p], stdx::element_aligned);
    const Lanes t1 = (vij + Lanes(&xi[p + W], stdx::element_aligned)) - Lanes(&xj[p + W], stdx::element_aligned);
    m0 = stdx::min(m0, t0);
    m1 = stdx::min(m1, t1);
  }
  for (; p < to; ++p) a = std::min(a, (xij + xi[p]) - xj[p]);
  m0 = stdx::min(m0, m1);
  return std::min(a, stdx::hmin(m0));
}

// The terms of one i, j pair: p = 1 ... j - 1 without p = i.
float minPair(float a, const Mat<const float>& X, int i, int j) {
  const float* xi = X.col(i);  // X(p, i) = X(i, p)
  const float* xj = X.col(j);  // X(p, j) = X(j, p)
  const float xij = X(i, j);
  a = minTerms(a, xij, xi, xj, 0, std::min(i, j) - 1);
  if (i + 1 <= j - 1) a = minTerms(a, xij, xi, xj, i, j - 1);
  return a;
}

}  // namespace

float additiveConstant(const Mat<const float>& X, int N) {
  float a = X(2, 1);
  for (int i = 2; i <= N; ++i)
    for (int j = 1; j <= i - 1; ++j) a = std::min(a, X(i, j));
  // A few rows i at a time against each row j, so that row j is read from
  // the nearest cache once for all of them.
  for (int i0 = 1; i0 <= N; i0 += kRowsPerPass) {
    const int i1 = std::min(N, i0 + kRowsPerPass - 1);
    for (int j = 2; j <= N; ++j)
      for (int i = i0; i <= i1; ++i)
        if (i != j) a = minPair(a, X, i, j);
  }
  return a;
}

}  // namespace korvex
